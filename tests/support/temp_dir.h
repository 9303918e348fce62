#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes. Optionally backed by its own small tmpfs, so a test
// can fill a file system for real or make it read-only.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The full path of a name inside the directory.
    std::string File(std::string_view name) const;

    // Writes bytes to a new (or truncated) file in the directory; returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;

    // Mounts a tmpfs of the given size over the directory. Returns false (and
    // sets reason) when this process may not mount, so the caller can skip.
    bool MountTmpfs(std::uint64_t bytes, std::string* reason);
    // Remounts the tmpfs read-only (or back to read-write).
    bool RemountReadOnly(bool readOnly, std::string* reason);

  private:
    std::string path_;
    bool mounted_ = false;
    std::uint64_t mountBytes_ = 0;
};

// Whole-file helpers for test fixtures.
std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
std::int64_t SizeOf(const std::string& path);

// Deterministic pseudo-random bytes for fixtures (not the program's generator).
std::string RandomBytes(std::size_t length, std::uint32_t seed);

}  // namespace tw::test
