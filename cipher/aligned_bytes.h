#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace tw {

// A byte buffer aligned to a page, for the reads of large files to land in:
// the kernel copies file pages into a destination that is not aligned to a
// cache line at a fraction of its speed (a third, on some processors), and
// the heap aligns to sixteen bytes only. Its pages are touched only as they
// are used. Growing does not keep the contents.
//
// Small buffers are kept for the next one on the same thread: a batch of
// small files takes one per file, and each page-aligned block taken from the
// heap while the batch keeps its records grows the heap, and every growth
// waits for the whole process's memory map.
class AlignedBytes {
  public:
    static constexpr std::size_t kAlignment = 4096;
    // Buffers up to this size are kept, a few per thread.
    static constexpr std::size_t kKeptSize = 64 * 1024;

    AlignedBytes() = default;
    AlignedBytes(AlignedBytes&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    AlignedBytes& operator=(AlignedBytes&& other) noexcept {
        if (this != &other) {
            Release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    ~AlignedBytes() { Release(); }

    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Makes room for at least n bytes.
    void Reserve(std::size_t n);

  private:
    void Release();

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace tw
