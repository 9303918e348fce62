/*
 * Gives each test a private directory and small helpers to write, read and measure files in it.
 * The constructor makes the directory; a tmpfs may then be mounted over it, and only after that
 * can it be remounted read-only. The destructor undoes this in reverse, unmounting before it
 * deletes. Mount failures come back as false with a reason, while the directory and whole-file
 * helpers throw.
 */
#include "tests/support/temp_dir.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace tw::test {

namespace {

std::string MountOptions(std::uint64_t bytes) {
    return "size=" + std::to_string(bytes);
}

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR both fall back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarnwheel-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating null.
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    }
    path_ = buffer.data();
}

TempDir::~TempDir() {
    if (mounted_) {
        if (umount2(path_.c_str(), MNT_DETACH) != 0) return;  // never delete through a live mount
    }
    // The error_code overload reports file system errors without throwing, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string full = File(name);
    WriteAll(full, bytes);
    return full;
}

bool TempDir::MountTmpfs(std::uint64_t bytes, std::string* reason) {
    if (mount("tarnwheel-test", path_.c_str(), "tmpfs", 0, MountOptions(bytes).c_str()) != 0) {
        if (reason) *reason = "cannot mount a tmpfs here: " + std::string(std::strerror(errno));
        return false;
    }
    mounted_ = true;
    mountBytes_ = bytes;
    return true;
}

bool TempDir::RemountReadOnly(bool readOnly, std::string* reason) {
    unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    if (!mounted_ || mount("tarnwheel-test", path_.c_str(), "tmpfs", flags,
                           MountOptions(mountBytes_).c_str()) != 0) {
        if (reason) *reason = "cannot remount the tmpfs: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::int64_t SizeOf(const std::string& path) {
    struct stat st {};
    // stat follows links, so this is the size of the target; -1 marks failure, since 0 is a valid
    // size.
    if (stat(path.c_str(), &st) != 0) return -1;
    return st.st_size;
}

std::string RandomBytes(std::size_t length, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::string bytes(length, '\0');
    // The standard fixes mt19937's output, so a seed gives the same bytes with any library.
    for (auto& b : bytes) b = static_cast<char>(engine() & 0xFF);
    return bytes;
}

}  // namespace tw::test
