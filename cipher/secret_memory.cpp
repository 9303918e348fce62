#include "cipher/secret_memory.h"

#include <sodium.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tw {

namespace {

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();  // no secret can be kept safely without it
}

std::atomic<bool> gDumpsOff{false};

// Wiped blocks kept for reuse, by exact size.
struct SpareBlocks {
    // Of the large blocks, which sodium_malloc maps one by one, a few are
    // kept; a slab's small ones all are (see MapSlab).
    static constexpr std::size_t kPerSize = 64;
    struct OfSize {
        std::size_t bytes;
        std::vector<void*> blocks;
        std::size_t nextSlab = 1;  // blocks in the next slab mapped for this size
    };
    std::mutex mutex;
    std::vector<OfSize> sizes;  // a handful: each kind of secret has its own

    OfSize& Of(std::size_t bytes) {
        for (OfSize& s : sizes) {
            if (s.bytes == bytes) return s;
        }
        sizes.push_back({bytes, {}});
        return sizes.back();
    }
};

SpareBlocks& Spares() {
    // Never destroyed: blocks may be given back while statics are torn down.
    static SpareBlocks* spares = new SpareBlocks;
    return *spares;
}

// Each thread keeps a few blocks of its own, taken and given back without
// the shared list's lock, which the threads of a batch would otherwise queue
// for several times a file. What it keeps goes to the shared list when the
// thread ends. Only a few: blocks kept by one thread are blocks another
// must map anew, and a large file's run has threads of its own.
struct ThreadSpares {
    static constexpr std::size_t kMost = 4;
    // Cleared as the thread ends: a secret freed after that (by another
    // object ending with the thread) goes straight to the shared list.
    bool alive = true;
    std::size_t count = 0;
    struct Spare {
        void* pointer;
        std::size_t bytes;
    };
    Spare blocks[kMost]{};

    ~ThreadSpares();

    void* Take(std::size_t bytes) {
        if (!alive) return nullptr;
        for (std::size_t k = count; k-- > 0;) {
            if (blocks[k].bytes == bytes) {
                void* p = blocks[k].pointer;
                blocks[k] = blocks[--count];
                return p;
            }
        }
        return nullptr;
    }

    bool Keep(void* pointer, std::size_t bytes) {
        if (!alive || count == kMost) return false;
        blocks[count++] = {pointer, bytes};
        return true;
    }
};

thread_local ThreadSpares threadSpares;

void GiveToShared(void* pointer, std::size_t bytes) noexcept;

ThreadSpares::~ThreadSpares() {
    alive = false;
    for (std::size_t k = 0; k < count; ++k) GiveToShared(blocks[k].pointer, blocks[k].bytes);
    count = 0;
}

void* TakeSpare(std::size_t bytes) {
    if (void* own = threadSpares.Take(bytes)) return own;
    SpareBlocks& spares = Spares();
    std::lock_guard<std::mutex> lock(spares.mutex);
    for (SpareBlocks::OfSize& s : spares.sizes) {
        if (s.bytes != bytes || s.blocks.empty()) continue;
        void* p = s.blocks.back();
        s.blocks.pop_back();
        return p;
    }
    return nullptr;
}

}  // namespace

void KeepSecretsOutOfDumps() noexcept {
    if (gDumpsOff.exchange(true)) return;
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Also the limit, in case something makes the process dumpable again.
    struct rlimit none {
        0, 0
    };
    setrlimit(RLIMIT_CORE, &none);
}

namespace {

// Small blocks are mapped many at a time: a batch of small files holds a few
// key tables for each file in hand, and mapping, guarding, locking and
// marking each one on its own takes five calls that every thread of the
// batch queues for (they change the process's map). A slab is one mapping:
// each block on pages of its own, ending right before a guard page (as
// sodium_malloc places its blocks), the whole locked (when the lock limit
// allows) and left out of dumps. Its blocks are never unmapped; they go to
// the spares, so a slab is only ever as large as the most blocks of its
// size held at once, and each new one for a size is twice the last.
constexpr std::size_t kSlabLargest = 16 * 1024;
constexpr std::size_t kSlabMostBlocks = 64;

// How many blocks the next slab of this size has, doubling each time.
std::size_t NextSlabBlocks(std::size_t bytes) {
    SpareBlocks& spares = Spares();
    std::lock_guard<std::mutex> lock(spares.mutex);
    SpareBlocks::OfSize& size = spares.Of(bytes);
    const std::size_t now = size.nextSlab;
    size.nextSlab = std::min(kSlabMostBlocks, 2 * now);
    return now;
}

// Maps a slab for blocks of this size; returns one block and gives the
// others to the spares. nullptr when the mapping fails.
void* MapSlab(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t dataPages = (bytes + page - 1) / page;
    const std::size_t blocks = NextSlabBlocks(bytes);
    const std::size_t stride = (dataPages + 1) * page;  // a block's pages and the guard after them
    const std::size_t length = page + blocks * stride;  // a guard first, too
    void* const mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* const base = static_cast<unsigned char*>(mapped);
#ifdef MADV_DONTDUMP
    ::madvise(base, length, MADV_DONTDUMP);
#endif
    // As sodium_malloc: locked when the limit allows, and kept either way.
    ::mlock(base, length);
    bool guarded = ::mprotect(base, page, PROT_NONE) == 0;
    for (std::size_t k = 0; k < blocks && guarded; ++k) {
        guarded = ::mprotect(base + page + k * stride + dataPages * page, page, PROT_NONE) == 0;
    }
    if (!guarded) {
        ::munlock(base, length);
        ::munmap(base, length);
        return nullptr;
    }
    auto blockAt = [&](std::size_t k) {
        return base + page + k * stride + dataPages * page - bytes;
    };
    for (std::size_t k = 1; k < blocks; ++k) GiveToShared(blockAt(k), bytes);
    return blockAt(0);
}

}  // namespace

void* AllocateSecret(std::size_t bytes) {
    EnsureSodium();
    KeepSecretsOutOfDumps();
    if (bytes == 0) bytes = 1;
    if (void* spare = TakeSpare(bytes)) return spare;
    if (bytes <= kSlabLargest) {
        // One thread maps at a time: threads that found no spare at once
        // would each map a slab, many times the blocks wanted, and every
        // guard page is a call that waits for the whole process's map. The
        // others take the spares of the slab just mapped.
        static std::mutex mapping;
        const std::lock_guard<std::mutex> lock(mapping);
        if (void* spare = TakeSpare(bytes)) return spare;
        if (void* block = MapSlab(bytes)) return block;
        throw std::bad_alloc();
    }
    // sodium_malloc locks the pages (when the lock limit allows) and marks
    // them to be left out of dumps; guard pages catch overruns.
    void* p = sodium_malloc(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void FreeSecret(void* pointer, std::size_t bytes) noexcept {
    if (pointer == nullptr) return;
    if (bytes == 0) bytes = 1;
    sodium_memzero(pointer, bytes);
    if (threadSpares.Keep(pointer, bytes)) return;
    GiveToShared(pointer, bytes);
}

namespace {

// A wiped block: kept in the shared list, or given back to the system.
void GiveToShared(void* pointer, std::size_t bytes) noexcept {
    SpareBlocks& spares = Spares();
    {
        std::lock_guard<std::mutex> lock(spares.mutex);
        try {
            std::vector<void*>& same = spares.Of(bytes).blocks;
            // A slab's blocks always stay: it is never unmapped.
            if (bytes <= kSlabLargest || same.size() < SpareBlocks::kPerSize) {
                same.push_back(pointer);
                return;
            }
        } catch (...) {
            // No room to keep it: a slab's block stays where it is, wiped;
            // another is given back below.
            if (bytes <= kSlabLargest) return;
        }
    }
    sodium_free(pointer);
}

}  // namespace

void WipeSecret(void* pointer, std::size_t bytes) noexcept {
    if (pointer != nullptr && bytes > 0) sodium_memzero(pointer, bytes);
}

}  // namespace tw
