#include "processing/file_commands.h"

#include <cstring>

#include "cipher/lasting_batch.h"
#include "files/file_error.h"
#include "files/file_status.h"
#include "processing/batch_progress.h"
#include "processing/command_boundary.h"
#include "processing/interrupted_files.h"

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
    auto& list = session_.selectedlist;
    const std::string path = list[index];
    FileOutcome outcome =
        ProcessListedFile(session_, path, [&] { mainform_.ShowDetectedFile(path); });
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
    return outcome;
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

void FileCommands::ProcessEveryEntry() {
    const std::size_t n = session_.selectedlist.size();
    BatchProgressReport batch(session_.progress, n);
    // The files of the list are flushed to the disk together once all are
    // written, not each on its own; the journal keeps each one's entry until
    // then, so a crash in between loses nothing.
    LastingBatch lasting;
    session_.lastingBatch = &lasting;
    try {
        for (std::size_t i = 0; i < n; ++i) {
            batch.Done(i);
            ProcessEntry(i);
        }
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
