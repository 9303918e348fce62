#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tw {

// SHA-256 (FIPS 180-4), built for long messages: whole blocks of the input
// are compressed where they stand, and the compression runs on the
// processor's SHA instructions where it has them.

inline constexpr std::size_t kSha256BlockSize = 64;
inline constexpr std::size_t kSha256DigestSize = 32;

using Sha256Digest = std::array<unsigned char, kSha256DigestSize>;

// The ways through the compression, which give the same state: plain C++ for
// any processor, and the SHA extensions of x86 processors.
enum class Sha256Path { Portable, ShaExtensions };

// Whether this processor (and this build) can take the path.
bool Sha256PathAvailable(Sha256Path path);

// The fastest available path, decided once on first use.
Sha256Path FastestSha256Path();

// Compresses count whole blocks into the eight state words.
using Sha256Compress = void (*)(std::uint32_t* state, const unsigned char* blocks,
                                std::size_t count);

// The compression of a path (which must be available).
Sha256Compress Sha256CompressOf(Sha256Path path);

// One hash over a message given in pieces. Holds nothing but the state and
// the bytes of an unfinished block, so it can live in secret memory and be
// wiped with it.
class Sha256 {
  public:
    explicit Sha256(Sha256Compress compress) : compress_(compress) {}

    void Update(const unsigned char* data, std::size_t size);
    // The digest of everything given so far; the hash is then used up.
    Sha256Digest Final();

  private:
    Sha256Compress compress_;
    std::uint32_t state_[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                               0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    std::uint64_t length_ = 0;  // bytes given so far
    unsigned char pending_[kSha256BlockSize] = {};
    std::size_t pendingSize_ = 0;
};

}  // namespace tw
