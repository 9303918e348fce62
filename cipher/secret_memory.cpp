#include "cipher/secret_memory.h"

#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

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
    // Enough for the files a batch takes side by side, each holding a few
    // tables at once.
    static constexpr std::size_t kPerSize = 64;
    struct Spare {
        void* pointer;
        std::size_t bytes;
    };
    std::mutex mutex;
    std::vector<Spare> blocks;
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
    SpareBlocks::Spare blocks[kMost]{};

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
    for (std::size_t k = spares.blocks.size(); k-- > 0;) {
        if (spares.blocks[k].bytes == bytes) {
            void* p = spares.blocks[k].pointer;
            spares.blocks.erase(spares.blocks.begin() + static_cast<std::ptrdiff_t>(k));
            return p;
        }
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

void* AllocateSecret(std::size_t bytes) {
    EnsureSodium();
    KeepSecretsOutOfDumps();
    // sodium_malloc locks the pages (when the lock limit allows) and marks
    // them to be left out of dumps; guard pages catch overruns.
    if (bytes == 0) bytes = 1;
    if (void* spare = TakeSpare(bytes)) return spare;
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
        std::size_t same = 0;
        for (const SpareBlocks::Spare& s : spares.blocks) same += s.bytes == bytes ? 1 : 0;
        if (same < SpareBlocks::kPerSize) {
            try {
                spares.blocks.push_back({pointer, bytes});
                return;
            } catch (...) {
                // No room to keep it: give it back below.
            }
        }
    }
    sodium_free(pointer);
}

}  // namespace

void WipeSecret(void* pointer, std::size_t bytes) noexcept {
    if (pointer != nullptr && bytes > 0) sodium_memzero(pointer, bytes);
}

}  // namespace tw
