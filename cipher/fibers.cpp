#include "cipher/fibers.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>

#if defined(__SANITIZE_ADDRESS__)
#define TW_FIBERS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_FIBERS_ASAN 1
#endif
#endif

#ifdef TW_FIBERS_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace tw {

namespace {

// Deep enough for a file's whole step (the sanitizers' frames included),
// and only what is touched of it is ever in memory.
constexpr std::size_t kStackBytes = std::size_t{512} * 1024;

}  // namespace

struct FiberGroup::Slot {
    ucontext_t context{};
    ucontext_t caller{};
    void* stack = nullptr;  // the mapping, its lowest page a guard
    std::size_t mapped = 0;
    std::function<void()> work;
    bool running = false;  // started and not yet ended
    bool ended = false;
#ifdef TW_FIBERS_ASAN
    void* fakeStack = nullptr;  // the sanitizer's, of whichever side is away
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};

namespace {

thread_local FiberGroup::Slot* current = nullptr;

// The fiber's side of a switch back to the thread; returns when resumed.
void BackToCaller(FiberGroup::Slot& slot, bool ending) {
#ifdef TW_FIBERS_ASAN
    __sanitizer_start_switch_fiber(ending ? nullptr : &slot.fakeStack, slot.callerBottom,
                                   slot.callerSize);
#endif
    current = nullptr;
    swapcontext(&slot.context, &slot.caller);
    // Resumed (never after ending).
#ifdef TW_FIBERS_ASAN
    __sanitizer_finish_switch_fiber(slot.fakeStack, &slot.callerBottom, &slot.callerSize);
#endif
    (void)ending;
}

void Enter(unsigned high, unsigned low) {
    auto* const slot = reinterpret_cast<FiberGroup::Slot*>(
        (static_cast<std::uintptr_t>(high) << 32) | static_cast<std::uintptr_t>(low));
#ifdef TW_FIBERS_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &slot->callerBottom, &slot->callerSize);
#endif
    try {
        slot->work();
    } catch (...) {
        std::terminate();
    }
    slot->work = nullptr;
    slot->ended = true;
    BackToCaller(*slot, true);
    std::terminate();  // an ended fiber is never resumed
}

}  // namespace

FiberGroup::FiberGroup(std::size_t slots) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    slots_.reserve(slots);
    for (std::size_t k = 0; k < slots; ++k) {
        auto slot = std::make_unique<Slot>();
        slot->mapped = kStackBytes + page;
        void* const at = ::mmap(nullptr, slot->mapped, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (at == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
        slot->stack = at;
        // A stack that overflows meets the guard instead of other memory.
        if (::mprotect(at, page, PROT_NONE) != 0) {
            const int error = errno;
            ::munmap(at, slot->mapped);
            throw std::system_error(error, std::generic_category(), "mprotect");
        }
        slots_.push_back(std::move(slot));
    }
}

FiberGroup::~FiberGroup() {
    for (const auto& slot : slots_) {
        if (slot->running) std::terminate();
        ::munmap(slot->stack, slot->mapped);
    }
}

bool FiberGroup::Start(std::size_t slot, std::function<void()> work) {
    Slot& s = *slots_.at(slot);
    if (s.running) std::terminate();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (getcontext(&s.context) != 0) std::terminate();
    s.context.uc_stack.ss_sp = static_cast<char*>(s.stack) + page;
    s.context.uc_stack.ss_size = kStackBytes;
    s.context.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(&s);
    makecontext(&s.context, reinterpret_cast<void (*)()>(&Enter), 2,
                static_cast<unsigned>(address >> 32), static_cast<unsigned>(address));
    s.work = std::move(work);
    s.running = true;
    s.ended = false;
    return SwitchTo(s);
}

bool FiberGroup::Resume(std::size_t slot) {
    Slot& s = *slots_.at(slot);
    if (!s.running) std::terminate();
    return SwitchTo(s);
}

bool FiberGroup::SwitchTo(Slot& slot) {
    // Fibers do not start fibers: the thread's own stack is always the one
    // that switches.
    if (current != nullptr) std::terminate();
    current = &slot;
#ifdef TW_FIBERS_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, static_cast<char*>(slot.context.uc_stack.ss_sp),
                                   slot.context.uc_stack.ss_size);
#endif
    swapcontext(&slot.caller, &slot.context);
#ifdef TW_FIBERS_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    current = nullptr;
    if (slot.ended) slot.running = false;
    return slot.running;
}

void LetOtherFibersRun() {
    if (current == nullptr) return;
    // The exception being handled, and those being unwound, are the
    // thread's: another fiber throwing or catching meanwhile would take
    // their place. Work in a handler or an unwinding waits where it is.
    if (std::uncaught_exceptions() > 0 || std::current_exception()) return;
    BackToCaller(*current, false);
}

bool OnFiber() {
    return current != nullptr;
}

}  // namespace tw
