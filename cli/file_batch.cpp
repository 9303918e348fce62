#include "cli/file_batch.h"

#include <cstring>
#include <new>
#include <optional>

#include "cipher/aligned_bytes.h"
#include "cipher/format_display.h"
#include "cipher/lasting_batch.h"
#include "cli/diagnostics.h"
#include "cli/file_check.h"
#include "files/file_error.h"
#include "processing/file_step.h"
#include "processing/side_by_side.h"

namespace tw::cli {

const char* const kRecursiveFileCommandHelp =
    "take each FILE that is a folder as the regular files in\n"
    "it and its subfolders, not following symbolic links and\n"
    "leaving out the key file and the password file";

std::vector<WalkExclusion> WalkExclusions(const PasswordOptions& options) {
    std::vector<WalkExclusion> exclusions;
    if (options.keyFile) exclusions.push_back({*options.keyFile, "the key file"});
    if (options.passwordFile) exclusions.push_back({*options.passwordFile, "the password file"});
    return exclusions;
}

namespace {

// Room for one T an item, each made by the work on its item. Made at once,
// thousands of them would be written through on the calling thread while the
// batch's threads wait for it to begin; taken from the allocator one by one on
// those threads, they would grow each thread's heap a page at a time, and
// every growth changes the process's map, which all the threads queue for.
// The room is one buffer whose pages are touched only as items are made.
template <class T>
class Slots {
    static_assert(alignof(T) <= AlignedBytes::kAlignment);

  public:
    explicit Slots(std::size_t count) : made_(count, 0) { room_.Reserve(count * sizeof(T)); }
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    ~Slots() {
        for (std::size_t k = 0; k < made_.size(); ++k) {
            if (made_[k] != 0) At(k)->~T();
        }
    }

    // Makes item k's, once; each item's own thread may make its own.
    T& Make(std::size_t k) {
        T* const made = new (At(k)) T();
        made_[k] = 1;
        return *made;
    }
    // Item k's, once made; null before.
    T* Find(std::size_t k) { return made_[k] != 0 ? std::launder(At(k)) : nullptr; }

  private:
    T* At(std::size_t k) { return reinterpret_cast<T*>(room_.data()) + k; }

    AlignedBytes room_;
    std::vector<unsigned char> made_;
};

}  // namespace

int ProcessFiles(Session& session, const std::vector<ListedPath>& paths, BatchReport& report) {
    const bool encrypting = session.context.IsEncrypt();
    const char* done = encrypting ? "encrypted" : "decrypted";
    const bool verbose = report.verbosity() == Verbosity::Verbose;
    session.progress = report.progress();

    // The files are flushed together once all are written; the journal keeps
    // each one's entry until then. Every file is lasting when the command
    // returns, also when it ends early on an error.
    LastingBatch lasting;
    struct Detach {
        Session& s;
        ~Detach() {
            s.lastingBatch = nullptr;
            s.scheduleMemo.Clear();
        }
    } detach{session};
    session.lastingBatch = &lasting;
    const auto makeLasting = [&]() -> std::optional<std::string> {
        try {
            lasting.MakeLasting();
        } catch (const FileError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    };

    // What became of each file, worked out beside the others and told in
    // list order.
    struct Result {
        bool onCaller = false;
        std::string notAFile;
        std::optional<std::string> failure;
        FileOutcome outcome;
        std::string formatBefore;  // as detected, for --verbose
        std::string formatNow;     // of a file already encrypted, or as written
    };
    Slots<Result> results(paths.size());
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const ListedPath& listed : paths) names.push_back(listed.path);
    // A small file is mostly system calls and flushes, which overlap side
    // by side; a large one has the disk and the progress line to itself.
    const std::vector<SideBySideItem> items =
        PlanSideBySide(names, SideBySideSmallLimit(session),
                       session.context.useKeyFile ? session.context.keyFilePath : std::string());
    std::vector<std::int64_t> sizes;
    sizes.reserve(items.size());
    for (const SideBySideItem& item : items) sizes.push_back(item.size);
    report.Begin(paths, sizes);
    std::optional<std::string> failure;

    SideBySideWork work;
    work.work = [&](Session& s, std::size_t k) {
        const ListedPath& listed = paths[k];
        if (listed.kind != ListedPath::Kind::File) return true;
        Result& result = results.Make(k);
        const std::string& path = listed.path;
        // A name that is no file at all is a bad argument, passed over with
        // a word; the window's list only ever holds files.
        // As the plan found it a moment ago; the step looks again.
        result.notAFile = NotAFileReason(items[k].status);
        if (!result.notAFile.empty()) return true;
        ProcessingContext& context = s.context;
        // Detecting an encrypted file earlier in the batch rewrote the flag;
        // every file named here is encrypted as the options say. Detection of
        // a plain file leaves it as set here.
        if (encrypting) context.chained = IsOn(s.settings.chaining);
        result.onCaller = &s == &session;
        if (result.onCaller) report.StartFile(path);
        try {
            result.outcome = ProcessListedFile(
                s, path, [&] { result.formatBefore = FormatDisplay(context); },
                verbose && encrypting);
        } catch (const FileError& error) {
            result.failure = error.what();
            return false;
        }
        if (result.onCaller) report.EndFile();
        if (result.outcome.kind == FileOutcome::Kind::InWantedState && encrypting) {
            result.formatNow = FormatDisplay(context);
        } else if (result.outcome.kind == FileOutcome::Kind::Done && verbose && encrypting) {
            result.formatNow = result.outcome.formatWritten;
        }
        return true;
    };
    work.deliver = [&](std::size_t k) {
        const ListedPath& listed = paths[k];
        Result* const made = results.Find(k);
        if (!report.Take(listed) || made == nullptr) return;
        const std::string& path = listed.path;
        Result& result = *made;
        if (!result.notAFile.empty()) {
            report.PassedOver(path, "skipped, " + result.notAFile);
            return;
        }
        if (result.failure) {
            if (!failure) failure = std::move(result.failure);
            return;
        }
        if (!result.onCaller) {
            report.StartFile(path, items[k].size);
            report.EndFile();
        }
        const FileOutcome& outcome = result.outcome;
        switch (outcome.kind) {
            case FileOutcome::Kind::Missing:
                report.PassedOver(path, "skipped, no such file");
                break;
            case FileOutcome::Kind::InWantedState:
                report.PassedOver(
                    path, encrypting ? "skipped, already encrypted (" + result.formatNow + ")"
                                     : std::string("skipped, not encrypted"));
                break;
            case FileOutcome::Kind::Refused:
                report.Message(outcome.refusal.message);
                report.PassedOver(path, "refused: " + outcome.refusal.reason);
                break;
            case FileOutcome::Kind::Interrupted:
                report.Message(outcome.refusal.message + " Run \"" + kProgramName +
                               " recover\" to finish or roll back the interrupted work.");
                report.PassedOver(path, "skipped, half processed by an interrupted run: run \"" +
                                            std::string(kProgramName) + " recover\"");
                break;
            case FileOutcome::Kind::Done: {
                std::string what = std::string(done) + " as " + outcome.renamed.newFullName;
                if (verbose) {
                    what += encrypting ? " (" + result.formatNow + ")"
                                       : " (was " + result.formatBefore + ")";
                }
                report.Done(path, what);
                break;
            }
            case FileOutcome::Kind::KeptName:
                report.PassedOver(path, std::string(done) + ", but not renamed to " +
                                            outcome.renamed.newFullName + ": " +
                                            std::strerror(outcome.renamed.error));
                break;
        }
    };
    RunSideBySide(session, items, work, SideBySideThreads(), SideBySideFibers());

    const auto flushed = makeLasting();
    if (failure) {
        if (flushed) report.Message(*flushed);
        return report.IoFailure(*failure);
    }
    if (flushed) return report.IoFailure(*flushed);
    return report.Finish(done);
}

}  // namespace tw::cli
