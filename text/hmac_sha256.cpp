#include "text/hmac_sha256.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

#include "cipher/secret_memory.h"

namespace tw {

struct HmacSha256::State {
    Sha256 inner;
    Sha256 outer;
    // The key padded to one block, then masked for either hash.
    unsigned char block[kSha256BlockSize];
};

namespace {

// Secret memory ends at a guard page; a size that is a multiple of this keeps
// the start of the state aligned for its members.
constexpr std::size_t kStateAlignment = 64;
constexpr unsigned char kInnerMask = 0x36;
constexpr unsigned char kOuterMask = 0x5c;

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

constexpr std::size_t StateBytes(std::size_t size) {
    return (size + kStateAlignment - 1) / kStateAlignment * kStateAlignment;
}

void Mask(unsigned char* block, unsigned char mask) {
    for (std::size_t k = 0; k < kSha256BlockSize; ++k) {
        block[k] = static_cast<unsigned char>(block[k] ^ mask);
    }
}

}  // namespace

HmacSha256::HmacSha256(std::string_view key, Sha256Path path) {
    void* memory = AllocateSecret(StateBytes(sizeof(State)));
    assert(reinterpret_cast<std::uintptr_t>(memory) % alignof(State) == 0);
    const Sha256Compress compress = Sha256CompressOf(path);
    state_ = new (memory) State{Sha256(compress), Sha256(compress), {}};

    // A key longer than a block is hashed first; a shorter one is padded
    // with zeros.
    if (key.size() > kSha256BlockSize) {
        state_->outer.Update(Bytes(key), key.size());
        Sha256Digest digest = state_->outer.Final();
        std::memcpy(state_->block, digest.data(), digest.size());
        WipeSecret(digest.data(), digest.size());
        state_->outer = Sha256(compress);
    } else if (!key.empty()) {
        std::memcpy(state_->block, key.data(), key.size());
    }
    Mask(state_->block, kInnerMask);
    state_->inner.Update(state_->block, kSha256BlockSize);
    Mask(state_->block, static_cast<unsigned char>(kInnerMask ^ kOuterMask));
    state_->outer.Update(state_->block, kSha256BlockSize);
    WipeSecret(state_->block, kSha256BlockSize);
}

HmacSha256::~HmacSha256() {
    state_->~State();
    WipeSecret(state_, sizeof(State));
    FreeSecret(state_, StateBytes(sizeof(State)));
}

void HmacSha256::Update(std::string_view piece) {
    state_->inner.Update(Bytes(piece), piece.size());
}

Sha256Digest HmacSha256::Final() {
    Sha256Digest innerDigest = state_->inner.Final();
    state_->outer.Update(innerDigest.data(), innerDigest.size());
    WipeSecret(innerDigest.data(), innerDigest.size());
    return state_->outer.Final();
}

}  // namespace tw
