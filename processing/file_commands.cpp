#include "processing/file_commands.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cipher/format_detection.h"
#include "cipher/lasting_batch.h"
#include "cipher/share_out.h"
#include "files/file_error.h"
#include "files/file_status.h"
#include "processing/batch_progress.h"
#include "processing/command_boundary.h"
#include "processing/interrupted_files.h"
#include "processing/side_by_side.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;

FileCommands::FileCommands(Session& session, desktop::MessageBoxes& boxes,
                           PasswordRequest& passwordbox, MainWindowSteps& mainform)
    : session_(session), boxes_(boxes), passwordbox_(passwordbox), mainform_(mainform) {}

void FileCommands::encryptbuttnClick() {
    Run(IsOn(session_.settings.processAll) ? &FileCommands::EncryptSelectedFiles
                                           : &FileCommands::EncryptCurrentFile);
}

void FileCommands::dmnuEncryptFilesClick() {
    encryptbuttnClick();
}

void FileCommands::decryptbuttnClick() {
    Run(IsOn(session_.settings.processAll) ? &FileCommands::DecryptSelectedFiles
                                           : &FileCommands::DecryptCurrentFile);
}

void FileCommands::dmnuDecryptFilesClick() {
    decryptbuttnClick();
}

void FileCommands::Run(void (FileCommands::*command)()) {
    windowChanged_ = false;
    // A save that failed in the opening offer changed nothing, and the
    // editor's unsaved text must stay; anything later has moved the window to
    // some file of the list.
    if (!ShowingFileErrors(boxes_, [&] { (this->*command)(); }) && windowChanged_) {
        mainform_.ShowViewedEntryAfterError();
    }
}

bool FileCommands::OpeningSteps(bool singleFile, const char* operation) {
    mainform_.AskSaveChanges();
    windowChanged_ = true;
    auto& list = session_.selectedlist;
    if (list.empty()) return false;
    if (singleFile) {
        if (session_.viewedIndex < 0 || session_.viewedIndex >= static_cast<int>(list.size())) {
            return false;
        }
        if (!StatusOf(list[static_cast<std::size_t>(session_.viewedIndex)]).IsFile()) return false;
    }
    ProcessingContext& context = session_.context;
    context.operation = operation;
    context.useKeyFile = false;
    passwordbox_.ShowModal();
    return !(context.password.empty() && !context.useKeyFile);
}

FileOutcome FileCommands::ProcessEntry(std::size_t index) {
    const std::string path = session_.selectedlist[index];
    FileOutcome outcome =
        ProcessListedFile(session_, path, [&] { mainform_.ShowDetectedFile(path); });
    ShowOutcome(index, path, outcome);
    return outcome;
}

void FileCommands::ShowOutcome(std::size_t index, const std::string& path,
                               const FileOutcome& outcome) {
    auto& list = session_.selectedlist;
    switch (outcome.kind) {
        case FileOutcome::Kind::Missing:
        case FileOutcome::Kind::InWantedState:
            break;
        case FileOutcome::Kind::Refused:
            boxes_.ShowMessage(outcome.refusal.kind, outcome.refusal.message, MessageButtons::Ok);
            break;
        case FileOutcome::Kind::Interrupted:
            // The command does not touch it; recovery can, if the user wishes.
            if (!outcome.interrupted) {
                boxes_.ShowMessage(outcome.refusal.kind, outcome.refusal.message,
                                   MessageButtons::Ok);
            } else if (const auto recovered =
                           OfferRecovery(session_, boxes_, passwordbox_, *outcome.interrupted);
                       recovered && recovered->result == RecoveryResult::Finished) {
                list[index] = recovered->newFullName;
            }
            break;
        case FileOutcome::Kind::Done:
            list[index] = outcome.renamed.newFullName;
            break;
        case FileOutcome::Kind::KeptName:
            // The entry keeps naming the file that is really there.
            boxes_.ShowMessage(MessageKind::Warning,
                               path + " kept its old name: it could not be renamed to " +
                                   outcome.renamed.newFullName + ". " +
                                   std::strerror(outcome.renamed.error) + ".",
                               MessageButtons::Ok);
            break;
    }
}

void FileCommands::ProcessViewedEntry() {
    const auto index = static_cast<std::size_t>(session_.viewedIndex);
    const FileOutcome outcome = ProcessEntry(index);
    if (outcome.kind == FileOutcome::Kind::Missing ||
        outcome.kind == FileOutcome::Kind::InWantedState) {
        return;
    }
    mainform_.ShowCurrentFile(session_.selectedlist[index]);
    mainform_.ReloadEditor(session_.context.currentFile);
}

namespace {

// What the detection of each file of a batch will do to the chaining flag:
// set it (a file with a trailer says whether it was chained), or leave it
// (nullopt). Looked at side by side before the batch begins, so that each file
// can be given the flag that one file after another would hand it. A name that
// is no regular file, or cannot be read, leaves it: the step passes it over or
// ends the batch there.
std::vector<std::optional<bool>> ChainingSetBy(const std::vector<std::string>& paths,
                                               const std::vector<SideBySideItem>& items) {
    std::vector<std::optional<bool>> sets(paths.size());
    ShareOut(paths.size(), [&](std::size_t first, std::size_t step) {
        for (std::size_t k = first; k < paths.size(); k += step) {
            if (!items[k].status.IsRegular()) continue;
            try {
                sets[k] = LookAtFile(paths[k]).reading.chained;
            } catch (const FileError&) {
            }
        }
    });
    return sets;
}

}  // namespace

void FileCommands::ProcessEntriesSideBySide(BatchProgressReport& batch) {
    std::vector<std::string>& list = session_.selectedlist;
    // The names as the batch found them; the entries take the new names as
    // the files are delivered.
    const std::vector<std::string> paths = list;
    const ProcessingContext& context = session_.context;
    std::vector<SideBySideItem> items = PlanSideBySide(
        paths, SideBySideSmallLimit(session_), context.useKeyFile ? context.keyFilePath : "");
    // A name that is no regular file ends the batch with an error when the
    // step reaches it, and nothing after it may have begun by then.
    for (SideBySideItem& item : items) {
        if (!item.status.IsRegular()) item.alone = true;
    }
    const bool besideOthers =
        std::count_if(items.begin(), items.end(), [](const auto& i) { return !i.alone; }) > 1;

    // One file after another, each encryption takes the chaining flag as the
    // detection of the files before it left it (an already encrypted file
    // says whether it was chained). Side by side, each file is handed that
    // flag, and the session is left with it as the last file left it.
    std::vector<unsigned char> chainedAt;
    bool chainedAfter = context.chained;
    if (besideOthers) {
        const auto sets = ChainingSetBy(paths, items);
        chainedAt.resize(paths.size());
        for (std::size_t k = 0; k < paths.size(); ++k) {
            chainedAt[k] = chainedAfter ? 1 : 0;
            if (sets[k]) chainedAfter = *sets[k];
        }
    }

    // Every thread of the batch copies the session; a hundred copies of a
    // list of thousands of names would be most of the copying, and none of
    // them looks at the list. It is back before anything is shown.
    struct ListAway {
        std::vector<std::string>& list;
        std::vector<std::string> away;
        bool out = false;
        void Back() {
            if (!out) return;
            list = std::move(away);
            out = false;
        }
        ~ListAway() { Back(); }
    } held{list, {}};
    if (besideOthers) {
        held.away = std::move(list);
        list.clear();
        held.out = true;
    }

    struct Result {
        bool onCaller = false;
        bool worked = false;
        FileOutcome outcome;
        std::exception_ptr failure;
    };
    std::vector<Result> results(paths.size());
    std::exception_ptr failure;
    std::size_t delivered = 0;
    desktop::Progress* const progress = session_.progress;

    SideBySideWork work;
    work.work = [&](Session& s, std::size_t k) {
        Result& result = results[k];
        result.onCaller = &s == &session_;
        if (besideOthers) s.context.chained = chainedAt[k] != 0;
        result.worked = true;
        try {
            if (result.onCaller) {
                held.Back();
                batch.Done(k);
                // The window follows the files the session itself works on.
                result.outcome =
                    ProcessListedFile(s, paths[k], [&] { mainform_.ShowDetectedFile(paths[k]); });
            } else {
                result.outcome = ProcessListedFile(s, paths[k]);
            }
        } catch (const FileError&) {
            // The files begun beside it are finished and delivered first.
            result.failure = std::current_exception();
            return false;
        }
        return true;
    };
    work.deliver = [&](std::size_t k) {
        held.Back();
        Result& result = results[k];
        if (!result.worked) return;
        delivered = k + 1;
        if (result.failure) {
            if (!failure) failure = result.failure;
            return;
        }
        const FileOutcome& outcome = result.outcome;
        if (!result.onCaller) {
            // Told as the session's own work on the file would have told it.
            batch.Done(k);
            if (progress && (outcome.kind == FileOutcome::Kind::Done ||
                             outcome.kind == FileOutcome::Kind::KeptName)) {
                progress->FileProgress(paths[k], 0, items[k].size);
                progress->FileProgress(paths[k], items[k].size, items[k].size);
                progress->FileFinished(paths[k]);
            }
        }
        ShowOutcome(k, paths[k], outcome);
    };
    RunSideBySide(session_, items, work, SideBySideThreads(), SideBySideFibers());
    held.Back();
    if (besideOthers) {
        bool chained = context.chained;
        if (delivered > 0) {
            chained = delivered < paths.size() ? chainedAt[delivered] != 0 : chainedAfter;
        }
        session_.context.chained = chained;
    }
    if (failure) std::rethrow_exception(failure);
}

void FileCommands::ProcessEveryEntry() {
    BatchProgressReport batch(session_.progress, session_.selectedlist.size());
    // The files of the list are flushed to the disk together once all are
    // written, not each on its own; the journal keeps each one's entry until
    // then, so a crash in between loses nothing.
    LastingBatch lasting;
    session_.lastingBatch = &lasting;
    try {
        ProcessEntriesSideBySide(batch);
    } catch (...) {
        session_.lastingBatch = nullptr;
        session_.scheduleMemo.Clear();
        try {
            lasting.MakeLasting();
        } catch (const FileError&) {
            // The error that stopped the batch is the one to show; the
            // entries stay in the journal for recovery.
        }
        throw;
    }
    session_.lastingBatch = nullptr;
    session_.scheduleMemo.Clear();
    lasting.MakeLasting();
    mainform_.ViewEntry(0);
}

void FileCommands::EncryptCurrentFile() {
    if (!OpeningSteps(true, kOperationEncrypt)) return;
    ProcessViewedEntry();
}

void FileCommands::EncryptSelectedFiles() {
    if (!OpeningSteps(false, kOperationEncrypt)) return;
    session_.generator.SeedFromClock(*session_.clock);
    ProcessEveryEntry();
}

void FileCommands::DecryptCurrentFile() {
    if (!OpeningSteps(true, kOperationDecrypt)) return;
    ProcessViewedEntry();
}

void FileCommands::DecryptSelectedFiles() {
    if (!OpeningSteps(false, kOperationDecrypt)) return;
    ProcessEveryEntry();
}

}  // namespace tw
