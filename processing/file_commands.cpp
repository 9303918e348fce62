#include "processing/file_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cipher/file_error.h"
#include "processing/batch_progress.h"
#include "processing/file_rename.h"
#include "processing/process_file.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;

namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

FileCommands::FileCommands(Session& session, desktop::MessageBoxes& boxes,
                           PasswordRequest& passwordbox, MainWindowSteps& mainform,
                           desktop::MainWindowView& view)
    : session_(session),
      boxes_(boxes),
      passwordbox_(passwordbox),
      mainform_(mainform),
      view_(view) {}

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
    try {
        (this->*command)();
    } catch (const FileError& e) {
        boxes_.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
        // A save that failed in the opening offer changed nothing, and the
        // editor's unsaved text must stay; anything later has moved the
        // window to some file of the list.
        if (windowChanged_) mainform_.ShowViewedEntryAfterError();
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
        if (!FileExists(list[static_cast<std::size_t>(session_.viewedIndex)])) return false;
    }
    ProcessingContext& context = session_.context;
    context.operation = operation;
    context.useKeyFile = false;
    passwordbox_.ShowModal();
    return !(context.password.empty() && !context.useKeyFile);
}

void FileCommands::SetEncryptFormat() {
    const std::uint8_t engine = session_.settings.engine;
    session_.context.encodingFormat = engine == kEngineText || engine == kEngineVavezodav
                                          ? EncodingFormat::Ascii
                                          : EncodingFormat::Binary;
}

void FileCommands::RenameEntry(std::size_t index) {
    const std::string old = session_.context.currentFile;
    const RenameResult result = RenameProcessedFile(session_);
    const int reason = errno;
    if (result.succeeded) {
        session_.selectedlist[index] = result.newFullName;
        return;
    }
    // The entry keeps naming the file that is really there.
    session_.selectedlist[index] = old;
    boxes_.ShowMessage(MessageKind::Warning,
                       old + " kept its old name: it could not be renamed to " +
                           result.newFullName + ". " + std::strerror(reason) + ".",
                       MessageButtons::Ok);
}

void FileCommands::ViewFirstEntryAfterBatch() {
    session_.viewedIndex = 0;
    view_.SetEditScrollPosition(0);
    mainform_.ShowCurrentFile(session_.selectedlist[0]);
    mainform_.ReloadEditor(session_.selectedlist[0]);
}

void FileCommands::EncryptCurrentFile() {
    if (!OpeningSteps(true, kOperationEncrypt)) return;
    const auto index = static_cast<std::size_t>(session_.viewedIndex);
    mainform_.ShowCurrentFile(session_.selectedlist[index]);
    if (session_.context.encodingFormat != EncodingFormat::Nonencoded) return;
    SetEncryptFormat();
    ProcessFile(session_, boxes_);
    // A refused file (the key file itself) keeps its name.
    if (!session_.context.skip) RenameEntry(index);
    mainform_.ShowCurrentFile(session_.selectedlist[index]);
    mainform_.ReloadEditor(session_.context.currentFile);
}

void FileCommands::EncryptSelectedFiles() {
    if (!OpeningSteps(false, kOperationEncrypt)) return;
    session_.generator.SeedFromClock(*session_.clock);
    auto& list = session_.selectedlist;
    const std::size_t n = list.size();
    BatchProgressReport batch(session_.progress, n);
    for (std::size_t i = 0; i < n; ++i) {
        batch.Done(i);
        if (!FileExists(list[i])) continue;
        mainform_.ShowCurrentFile(list[i]);
        if (session_.context.encodingFormat != EncodingFormat::Nonencoded) continue;
        SetEncryptFormat();
        ProcessFile(session_, boxes_);
        if (session_.context.skip) continue;
        RenameEntry(i);
    }
    ViewFirstEntryAfterBatch();
}

void FileCommands::DecryptCurrentFile() {
    if (!OpeningSteps(true, kOperationDecrypt)) return;
    const auto index = static_cast<std::size_t>(session_.viewedIndex);
    mainform_.ShowCurrentFile(session_.selectedlist[index]);
    if (session_.context.encodingFormat == EncodingFormat::Nonencoded) return;
    ProcessFile(session_, boxes_);
    if (!session_.context.skip) RenameEntry(index);
    mainform_.ShowCurrentFile(session_.selectedlist[index]);
    mainform_.ReloadEditor(session_.context.currentFile);
}

void FileCommands::DecryptSelectedFiles() {
    if (!OpeningSteps(false, kOperationDecrypt)) return;
    auto& list = session_.selectedlist;
    const std::size_t n = list.size();
    BatchProgressReport batch(session_.progress, n);
    for (std::size_t i = 0; i < n; ++i) {
        batch.Done(i);
        if (!FileExists(list[i])) continue;
        mainform_.ShowCurrentFile(list[i]);
        if (session_.context.encodingFormat == EncodingFormat::Nonencoded) continue;
        ProcessFile(session_, boxes_);
        if (session_.context.skip) continue;
        RenameEntry(i);
    }
    ViewFirstEntryAfterBatch();
}

}  // namespace tw
