#include "text/sha256.h"

#include <algorithm>
#include <cstring>

#include "cipher/secret_memory.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TW_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define TW_SHA_EXTENSIONS 0
#endif

namespace tw {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u,
    0xab1c5ed5u, 0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu,
    0x9bdc06a7u, 0xc19bf174u, 0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu,
    0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau, 0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u,
    0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u, 0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu,
    0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u, 0xa2bfe8a1u, 0xa81a664bu,
    0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u, 0x19a4c116u,
    0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u,
    0xc67178f2u,
};

constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

std::uint32_t LoadBigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void StoreBigEndian(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void CompressPortable(std::uint32_t* state, const unsigned char* blocks, std::size_t count) {
    std::uint32_t w[64];
    for (; count > 0; --count, blocks += kSha256BlockSize) {
        for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(blocks + 4 * t);
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t sum1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
            const std::uint32_t choose = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + sum1 + choose + kRound[t] + w[t];
            const std::uint32_t sum0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = sum0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    // The schedule of a key block is the key in another form.
    WipeSecret(w, sizeof w);
}

#if TW_SHA_EXTENSIONS

#define TW_SHA __attribute__((target("sha,sse4.1")))

// The instructions keep the eight working variables in two registers, A B E F
// in one and C D G H in the other (A and C in the top lanes), and take two
// rounds per instruction: the low two lanes of the third operand carry the
// message words plus round constants. After two rounds the old A B E F are
// the new C D G H, so the registers simply trade places.

// Four rounds with the message words w (rounds 4q to 4q + 3).
TW_SHA inline void FourRounds(__m128i& abef, __m128i& cdgh, __m128i w, int q) {
    const __m128i wk =
        _mm_add_epi32(w, _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * q)));
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

// The next four message words from the last sixteen, w0 the oldest:
// W[t] = sigma1(W[t-2]) + W[t-7] + sigma0(W[t-15]) + W[t-16]. The first
// instruction adds sigma0 of the following word to each of w0, the second
// adds sigma1 of the words two back, working out the last two from the first
// two it makes; W[t-7] is what w2 and w3 hold, shifted by one word.
TW_SHA inline __m128i NextWords(__m128i w0, __m128i w1, __m128i w2, __m128i w3) {
    const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4));
    return _mm_sha256msg2_epu32(partial, w3);
}

TW_SHA void CompressShaExtensions(std::uint32_t* state, const unsigned char* blocks,
                                  std::size_t count) {
    // Message words are big-endian: reverse the bytes of each 32-bit lane.
    const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);

    // state holds A B C D and E F G H, A in the lowest lane. (Lanes are named
    // lowest first below, except in abef and cdgh, named as the instructions
    // name them.)
    const __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i badc = _mm_shuffle_epi32(abcd, 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(efgh, 0x1B);
    __m128i abef = _mm_alignr_epi8(badc, hgfe, 8);     // lanes F E B A
    __m128i cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);  // lanes H G D C

    for (; count > 0; --count, blocks += kSha256BlockSize) {
        const __m128i savedAbef = abef;
        const __m128i savedCdgh = cdgh;
        const auto* p = reinterpret_cast<const __m128i*>(blocks);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(p), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(p + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(p + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(p + 3), byteSwap);
        FourRounds(abef, cdgh, w0, 0);
        FourRounds(abef, cdgh, w1, 1);
        FourRounds(abef, cdgh, w2, 2);
        FourRounds(abef, cdgh, w3, 3);
        for (int q = 4; q < 16; q += 4) {
            w0 = NextWords(w0, w1, w2, w3);
            FourRounds(abef, cdgh, w0, q);
            w1 = NextWords(w1, w2, w3, w0);
            FourRounds(abef, cdgh, w1, q + 1);
            w2 = NextWords(w2, w3, w0, w1);
            FourRounds(abef, cdgh, w2, q + 2);
            w3 = NextWords(w3, w0, w1, w2);
            FourRounds(abef, cdgh, w3, q + 3);
        }
        abef = _mm_add_epi32(abef, savedAbef);
        cdgh = _mm_add_epi32(cdgh, savedCdgh);
    }

    const __m128i abefLowFirst = _mm_shuffle_epi32(abef, 0x1B);  // lanes A B E F
    const __m128i ghcd = _mm_shuffle_epi32(cdgh, 0xB1);          // lanes G H C D
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(abefLowFirst, ghcd, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(ghcd, abefLowFirst, 8));
}

#undef TW_SHA

bool CpuHasSha() {
#if defined(__clang__)
    // Clang's builtin does not know the SHA extensions by name before version
    // 16; the processor says so in leaf 7 of cpuid (EBX bit 29).
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & (1u << 29)) != 0;
#else
    return __builtin_cpu_supports("sha");
#endif
}

bool HasShaExtensions() {
    // The compression also shuffles bytes (SSSE3) and blends words (SSE4.1);
    // every processor with the SHA extensions has both, but say so.
    static const bool has =
        CpuHasSha() && __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif

}  // namespace

bool Sha256PathAvailable(Sha256Path path) {
    switch (path) {
        case Sha256Path::Portable:
            return true;
        case Sha256Path::ShaExtensions:
#if TW_SHA_EXTENSIONS
            return HasShaExtensions();
#else
            return false;
#endif
    }
    return false;
}

Sha256Path FastestSha256Path() {
    static const Sha256Path fastest = Sha256PathAvailable(Sha256Path::ShaExtensions)
                                          ? Sha256Path::ShaExtensions
                                          : Sha256Path::Portable;
    return fastest;
}

Sha256Compress Sha256CompressOf(Sha256Path path) {
#if TW_SHA_EXTENSIONS
    if (path == Sha256Path::ShaExtensions) return CompressShaExtensions;
#else
    static_cast<void>(path);
#endif
    return CompressPortable;
}

void Sha256::Update(const unsigned char* data, std::size_t size) {
    length_ += size;
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(size, kSha256BlockSize - pendingSize_);
        std::memcpy(pending_ + pendingSize_, data, take);
        pendingSize_ += take;
        data += take;
        size -= take;
        if (pendingSize_ < kSha256BlockSize) return;
        compress_(state_, pending_, 1);
        pendingSize_ = 0;
    }
    // Whole blocks straight from the caller's bytes, without a copy.
    const std::size_t whole = size / kSha256BlockSize;
    if (whole > 0) compress_(state_, data, whole);
    data += whole * kSha256BlockSize;
    size -= whole * kSha256BlockSize;
    if (size > 0) std::memcpy(pending_, data, size);
    pendingSize_ = size;
}

Sha256Digest Sha256::Final() {
    // A one bit, zeros up to 56 bytes into a block, and the message length in
    // bits as a big-endian 64-bit number.
    const std::uint64_t bits = length_ * 8;
    pending_[pendingSize_++] = 0x80;
    if (pendingSize_ > kSha256BlockSize - 8) {
        std::memset(pending_ + pendingSize_, 0, kSha256BlockSize - pendingSize_);
        compress_(state_, pending_, 1);
        pendingSize_ = 0;
    }
    std::memset(pending_ + pendingSize_, 0, kSha256BlockSize - 8 - pendingSize_);
    StoreBigEndian(pending_ + 56, static_cast<std::uint32_t>(bits >> 32));
    StoreBigEndian(pending_ + 60, static_cast<std::uint32_t>(bits));
    compress_(state_, pending_, 1);
    pendingSize_ = 0;

    Sha256Digest digest;
    for (int k = 0; k < 8; ++k) StoreBigEndian(digest.data() + 4 * k, state_[k]);
    return digest;
}

}  // namespace tw
