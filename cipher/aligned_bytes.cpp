#include "cipher/aligned_bytes.h"

#include <array>
#include <tuple>
#include <utility>

namespace tw {

namespace {

// The small buffers a thread has given back, for its next ones. A thread
// keeps as many as it works on files at once, most of the time.
struct KeptBuffers {
    static constexpr std::size_t kMost = 8;
    std::array<std::pair<unsigned char*, std::size_t>, kMost> kept{};
    std::size_t count = 0;
    // Cleared as the thread ends: a buffer given back after that is freed.
    bool alive = true;

    ~KeptBuffers() {
        alive = false;
        for (std::size_t k = 0; k < count; ++k) std::free(kept[k].first);
        count = 0;
    }
};

KeptBuffers& Kept() {
    thread_local KeptBuffers buffers;
    return buffers;
}

}  // namespace

void AlignedBytes::Reserve(std::size_t n) {
    if (n <= size_) return;
    const std::size_t rounded = (n + kAlignment - 1) / kAlignment * kAlignment;
    Release();
    if (rounded <= kKeptSize) {
        KeptBuffers& kept = Kept();
        for (std::size_t k = 0; k < kept.count; ++k) {
            if (kept.kept[k].second >= rounded) {
                std::tie(data_, size_) = kept.kept[k];
                kept.kept[k] = kept.kept[--kept.count];
                return;
            }
        }
    }
    void* p = std::aligned_alloc(kAlignment, rounded);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<unsigned char*>(p);
    size_ = rounded;
}

void AlignedBytes::Release() {
    if (data_ == nullptr) return;
    if (size_ <= kKeptSize) {
        KeptBuffers& kept = Kept();
        if (kept.alive && kept.count < KeptBuffers::kMost) {
            kept.kept[kept.count++] = {data_, size_};
            data_ = nullptr;
            size_ = 0;
            return;
        }
    }
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace tw
