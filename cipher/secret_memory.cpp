#include "cipher/secret_memory.h"

#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>

namespace tw {

namespace {

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();  // no secret can be kept safely without it
}

std::atomic<bool> gDumpsOff{false};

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
    void* p = sodium_malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void FreeSecret(void* pointer) noexcept {
    // Wipes before it gives the pages back.
    if (pointer != nullptr) sodium_free(pointer);
}

void WipeSecret(void* pointer, std::size_t bytes) noexcept {
    if (pointer != nullptr && bytes > 0) sodium_memzero(pointer, bytes);
}

}  // namespace tw
