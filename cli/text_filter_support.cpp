#include "cli/text_filter_support.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "cipher/index_sequence.h"
#include "cipher/key_import.h"
#include "cipher/key_schedule.h"
#include "cli/command_arguments.h"
#include "cli/diagnostics.h"
#include "cli/exit_code.h"
#include "cli/fd_stream.h"
#include "cli/session_start.h"
#include "files/file_error.h"
#include "text/text_search.h"

namespace tw::cli {

namespace {

// The first mapping of a whole input: enough for most texts without growing.
constexpr std::size_t kFirstCapacity = std::size_t{4} << 20;
// What a watcher of the input hears of at a time.
constexpr std::size_t kWatchedStretch = std::size_t{1} << 18;
constexpr std::align_val_t kPageAlignment{4096};

}  // namespace

InputBlocks::InputBlocks(std::size_t count, std::size_t size)
    : data_(static_cast<char*>(::operator new(count* size, kPageAlignment))),
      count_(count),
      size_(size) {}

InputBlocks::~InputBlocks() {
    ::operator delete(data_, kPageAlignment);
}

std::size_t ReadInputBlock(Io& io, char* data, std::size_t size) {
    io.in.read(data, static_cast<std::streamsize>(size));
    if (io.in.bad()) throw FileError("", "standard input could not be read");
    return static_cast<std::size_t>(io.in.gcount());
}

bool WriteLasting(Io& io, std::string_view bytes) {
    if (auto* fd = dynamic_cast<FdOutputBuffer*>(io.out.rdbuf()); fd != nullptr && io.out) {
        if (!fd->PutLasting(bytes.data(), bytes.size())) io.out.setstate(std::ios::badbit);
    } else {
        io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return static_cast<bool>(io.out);
}

bool OutputWritten(Io& io, std::string_view command) {
    io.out.flush();
    if (io.out) return true;
    ReportIoError(io, command, "standard output could not be written");
    return false;
}

FirstOccurrences::FirstOccurrences(std::span<const std::string_view> markers)
    : markers_(markers), first_(markers.size(), std::string_view::npos) {
    for (const std::string_view marker : markers) longest_ = std::max(longest_, marker.size());
}

void FirstOccurrences::Arrived(std::string_view soFar) {
    std::vector<std::string_view> wanted;
    std::vector<std::size_t> which;
    for (std::size_t k = 0; k < markers_.size(); ++k) {
        if (first_[k] == std::string_view::npos) {
            wanted.push_back(markers_[k]);
            which.push_back(k);
        }
    }
    if (wanted.empty()) return;
    std::vector<std::size_t> found(wanted.size());
    FindEachText(soFar.substr(scanned_), wanted, found);
    for (std::size_t j = 0; j < wanted.size(); ++j) {
        if (found[j] != std::string_view::npos) first_[which[j]] = scanned_ + found[j];
    }
    // A marker that begins this close to the end may not be whole yet.
    if (soFar.size() >= longest_) scanned_ = std::max(scanned_, soFar.size() - (longest_ - 1));
}

namespace {

// How far ahead of the reading the pages of a whole input are faulted in: a
// few large pages, so that the reading never waits for one, and so little
// that what is faulted in and never filled stays small beside the input.
constexpr std::size_t kFaultAhead = std::size_t{4} << 20;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
constexpr unsigned kFaultingThreads = 2;

// Faults in the pages of a mapping on threads of their own, a little ahead
// of where it is being read into. A read from a pipe that lands on a page not
// yet there has the page cleared while it holds the pipe, and the writer at
// the other end waits all that time; here the clearing happens beside the
// reading instead. Memory the system has not handed out for a while can take
// as long to clear as the pipe takes to fill it, so two threads share the
// work. Faulting in changes no byte, so it may run over pages a read is
// filling at the same moment.
class PagesAhead {
  public:
    PagesAhead(char* base, std::size_t capacity, std::size_t filled)
        : base_(base), capacity_(capacity), claimed_(filled), wanted_(filled) {
#ifdef MADV_POPULATE_WRITE
        for (unsigned k = 0; k < kFaultingThreads; ++k) workers_.emplace_back([this] { Work(); });
#endif
    }
    ~PagesAhead() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The reading has come this far. A short input is not run ahead of by
    // much: it may end at any moment.
    void ReadTo(std::size_t size) {
        const std::size_t wanted = std::min(capacity_, size + std::min(size, kFaultAhead));
        {
            const std::lock_guard lock(mutex_);
            // What the reading has reached it faults in itself.
            claimed_ = std::max(claimed_, size);
            if (wanted <= wanted_) return;
            wanted_ = wanted;
        }
        changed_.notify_all();
    }

  private:
    void Work() {
#ifdef MADV_POPULATE_WRITE
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || wanted_ > claimed_; });
            if (stop_) return;
            // Up to the end of the large page it falls in.
            const std::size_t from = claimed_;
            const std::size_t to = std::min(capacity_, (from / kLargePage + 1) * kLargePage);
            claimed_ = to;
            lock.unlock();
            // Refused (a kernel without it): the reads fault the pages in
            // themselves, as they would without these threads.
            const bool done = ::madvise(base_ + from / kPage * kPage, to - from / kPage * kPage,
                                        MADV_POPULATE_WRITE) == 0;
            lock.lock();
            if (!done) {
                stop_ = true;
                return;
            }
        }
#endif
    }

    char* const base_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Every page before claimed_ is faulted in, or being faulted in.
    std::size_t claimed_;
    std::size_t wanted_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

InputText::InputText(InputText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

InputText::~InputText() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
}

void InputText::Grow() {
    void* grown;
    std::size_t capacity;
    if (data_ == nullptr) {
        capacity = kFirstCapacity;
        grown =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        if (capacity_ > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        capacity = capacity_ * 2;
        grown = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    }
    if (grown == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where large pages are off, small ones serve as before.
    ::madvise(grown, capacity, MADV_HUGEPAGE);
#endif
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

InputText ReadAllInput(Io& io, InputWatcher* watcher) {
    InputText input;
    // However the reading ends, the watcher lets go of the input first.
    struct LetGo {
        InputWatcher* watcher;
        ~LetGo() {
            if (watcher != nullptr) watcher->Moving();
        }
    } letGo{watcher};
    input.Grow();
    std::optional<PagesAhead> ahead;
    ahead.emplace(input.data_, input.capacity_, 0);
    for (;;) {
        if (input.size_ == input.capacity_) {
            if (watcher != nullptr) watcher->Moving();
            ahead.reset();
            input.Grow();
            ahead.emplace(input.data_, input.capacity_, input.size_);
        }
        // A watcher hears of the input a stretch at a time, while that is
        // still in the processor's cache.
        const std::size_t room = input.capacity_ - input.size_;
        const std::size_t wanted = std::min(room, kWatchedStretch);
        const std::size_t n = ReadInputBlock(io, input.data_ + input.size_, wanted);
        input.size_ += n;
        ahead->ReadTo(input.size_);
        if (watcher != nullptr) watcher->Arrived(input.view());
        if (n < wanted) return input;
    }
}

void DeclareMacOptions(OptionParser& parser, PasswordOptions& password) {
    AddPasswordOptions(parser, password, KeyFileOption::Unlisted);
}

std::optional<int> StartMacCommand(const std::vector<std::string>& args, Io& io,
                                   std::string_view command, PasswordOptions& password,
                                   Session& session) {
    OptionParser parser;
    DeclareMacOptions(parser, password);
    if (!ParseCommandArguments(parser, args, Operands::None, io, command)) return kExitUsage;
    if (password.keyFile) return ReportUsageError(io, command, "a key file plays no part in a MAC");
    if (!StartCommandSession(session, io, command)) return kExitIoError;
    return std::nullopt;
}

bool BuildTextKey(Session& session, desktop::MessageBoxes& boxes, std::string_view body) {
    ProcessingContext& context = session.context;
    if (context.useKeyFile) {
        context.skip = false;
        // The import reads only the body's last characters (the index
        // sequence); hand it those rather than a copy of a long body.
        const std::size_t keep = std::min(body.size(), kIndexSequenceLength);
        if (const auto refusal =
                ImportKeyForText(session, std::string(body.substr(body.size() - keep)))) {
            boxes.ShowMessage(desktop::MessageKind::Error, refusal->message,
                              desktop::MessageButtons::Ok);
            return false;
        }
        context.password += context.keyMask;
    }
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, context.password);
    return true;
}

void OptionPasswordRequest::ShowModal() {
    refusal_ = ObtainPassword(options_, confirm_, io_, context_);
}

}  // namespace tw::cli
