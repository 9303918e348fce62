#include "cipher/fibers.h"

#include <sys/mman.h>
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

// On x86-64 a switch is a few instructions of our own: the callee-saved
// registers and the floating-point control words go on the stack being left,
// and the other stack is taken up. swapcontext also saves and restores the
// signal mask, a system call at every switch, five for each small file of a
// batch. With shadow stacks in force a made-up return would fault, so such
// builds, and other processors, keep the portable contexts.
#if defined(__x86_64__) && !(defined(__CET__) && (__CET__ & 2))
#define TW_FIBERS_OWN_SWITCH 1
#else
#include <ucontext.h>
#endif

#ifdef TW_FIBERS_OWN_SWITCH
extern "C" {
// Saves the caller's registers on its stack, stores that stack's top in
// *from, and goes on from the top `to` (one saved the same way, or a new
// fiber's first frame); returns when switched back to.
void TwFiberSwitch(void** from, void* to);
// Where a new fiber's first switch lands: calls TwFiberEnter with the slot
// that the first frame left in r12.
void TwFiberTrampoline();
void TwFiberEnter(void* slot);
}

asm(R"(
    .text
    .p2align 4
    .globl TwFiberSwitch
    .hidden TwFiberSwitch
    .type TwFiberSwitch, @function
TwFiberSwitch:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $16, %rsp
    stmxcsr 8(%rsp)
    fnstcw 12(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr 8(%rsp)
    fldcw 12(%rsp)
    addq $16, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size TwFiberSwitch, .-TwFiberSwitch

    .p2align 4
    .globl TwFiberTrampoline
    .hidden TwFiberTrampoline
    .type TwFiberTrampoline, @function
TwFiberTrampoline:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    call TwFiberEnter
    ud2
    .cfi_endproc
    .size TwFiberTrampoline, .-TwFiberTrampoline
)");
#endif

namespace tw {

namespace {

// Deep enough for a file's whole step (the sanitizers' frames included),
// and only what is touched of it is ever in memory.
constexpr std::size_t kStackBytes = std::size_t{512} * 1024;

}  // namespace

struct FiberGroup::Slot {
#ifdef TW_FIBERS_OWN_SWITCH
    void* top = nullptr;        // the fiber's stack where it stopped
    void* callerTop = nullptr;  // the thread's, while the fiber runs
#else
    ucontext_t context{};
    ucontext_t caller{};
#endif
    void* stack = nullptr;     // the mapping, its lowest page a guard
    void* stackLow = nullptr;  // above the guard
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
#ifdef TW_FIBERS_OWN_SWITCH
    TwFiberSwitch(&slot.top, slot.callerTop);
#else
    swapcontext(&slot.context, &slot.caller);
#endif
    // Resumed (never after ending).
#ifdef TW_FIBERS_ASAN
    __sanitizer_finish_switch_fiber(slot.fakeStack, &slot.callerBottom, &slot.callerSize);
#endif
    (void)ending;
}

[[noreturn]] void Enter(FiberGroup::Slot* slot) {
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

#ifndef TW_FIBERS_OWN_SWITCH
// makecontext passes int-sized arguments only: the slot comes in halves.
void EnterHalves(unsigned high, unsigned low) {
    Enter(reinterpret_cast<FiberGroup::Slot*>((static_cast<std::uintptr_t>(high) << 32) |
                                              static_cast<std::uintptr_t>(low)));
}
#endif

}  // namespace

#ifdef TW_FIBERS_OWN_SWITCH
extern "C" void TwFiberEnter(void* slot) {
    Enter(static_cast<FiberGroup::Slot*>(slot));
}
#endif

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
        slot->stackLow = static_cast<char*>(at) + page;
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
#ifdef TW_FIBERS_OWN_SWITCH
    // The first frame, as TwFiberSwitch leaves one: from the top down, two
    // words of padding, the return into the trampoline, rbp, rbx, r12 (the
    // slot), r13 to r15, then the two control words in 16 bytes, which start
    // as the thread's own. The return leaves the stack aligned to 16, as the
    // trampoline's call needs.
    auto* const top =
        reinterpret_cast<std::uint64_t*>(static_cast<char*>(s.stackLow) + kStackBytes);
    std::uint64_t* const frame = top - 11;
    std::uint32_t mxcsr = 0;
    std::uint16_t x87 = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(x87));
    frame[0] = 0;
    frame[1] = static_cast<std::uint64_t>(mxcsr) | (static_cast<std::uint64_t>(x87) << 32);
    frame[2] = 0;                                     // r15
    frame[3] = 0;                                     // r14
    frame[4] = 0;                                     // r13
    frame[5] = reinterpret_cast<std::uintptr_t>(&s);  // r12
    frame[6] = 0;                                     // rbx
    frame[7] = 0;                                     // rbp
    frame[8] = reinterpret_cast<std::uintptr_t>(&TwFiberTrampoline);
    frame[9] = 0;
    frame[10] = 0;
    s.top = frame;
#else
    if (getcontext(&s.context) != 0) std::terminate();
    s.context.uc_stack.ss_sp = s.stackLow;
    s.context.uc_stack.ss_size = kStackBytes;
    s.context.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(&s);
    makecontext(&s.context, reinterpret_cast<void (*)()>(&EnterHalves), 2,
                static_cast<unsigned>(address >> 32), static_cast<unsigned>(address));
#endif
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
    __sanitizer_start_switch_fiber(&fake, slot.stackLow, kStackBytes);
#endif
#ifdef TW_FIBERS_OWN_SWITCH
    TwFiberSwitch(&slot.callerTop, slot.top);
#else
    swapcontext(&slot.caller, &slot.context);
#endif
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
