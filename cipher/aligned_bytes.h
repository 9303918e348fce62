#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace tw {

// A byte buffer aligned to a page, for the reads of large files to land in:
// the kernel copies file pages into a destination that is not aligned to a
// cache line at a fraction of its speed (a third, on some processors), and
// the heap aligns to sixteen bytes only. Its pages are touched only as they
// are used. Growing does not keep the contents.
class AlignedBytes {
  public:
    static constexpr std::size_t kAlignment = 4096;

    unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

    // Makes room for at least n bytes.
    void Reserve(std::size_t n) {
        if (n <= size_) return;
        const std::size_t rounded = (n + kAlignment - 1) / kAlignment * kAlignment;
        void* p = std::aligned_alloc(kAlignment, rounded);
        if (p == nullptr) throw std::bad_alloc();
        data_.reset(static_cast<unsigned char*>(p));
        size_ = rounded;
    }

  private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> data_;
    std::size_t size_ = 0;
};

}  // namespace tw
