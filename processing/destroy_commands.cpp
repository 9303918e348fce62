#include "processing/destroy_commands.h"

#include <algorithm>

#include "cipher/file_error.h"
#include "cipher/posix_file.h"
#include "processing/batch_progress.h"
#include "processing/secure_delete.h"

namespace tw {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;

DestroyCommands::DestroyCommands(Session& session, desktop::MessageBoxes& boxes,
                                 FileSelection& openform, MainWindowSteps& mainform,
                                 desktop::MainWindowView& view, desktop::Editor& editor)
    : session_(session),
      boxes_(boxes),
      openform_(openform),
      mainform_(mainform),
      view_(view),
      editor_(editor) {}

void DestroyCommands::deletebuttnClick() {
    try {
        if (IsOn(session_.settings.processAll)) {
            DestroySelectedFiles();
        } else {
            DestroyCurrentFile();
        }
    } catch (const FileError& e) {
        boxes_.ShowMessage(MessageKind::Error, e.what(), MessageButtons::Ok);
        // The list now holds exactly the files still there; show it as it is.
        openform_.RereadFileList();
        mainform_.ShowViewedEntryAfterError();
    }
}

void DestroyCommands::destroymnuClick() {
    deletebuttnClick();
}

void DestroyCommands::DestroyCurrentFile() {
    auto& list = session_.selectedlist;
    if (list.empty()) return;
    if (boxes_.ShowMessage(MessageKind::Warning,
                           "This action will destroy the currently viewed file. Is this what you "
                           "want to do?",
                           MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    if (session_.viewedIndex < 0 || session_.viewedIndex >= static_cast<int>(list.size())) {
        session_.viewedIndex = 0;
    }
    // The file destroyed is the entry that leaves the list, whatever the
    // caption said last.
    ProcessingContext& context = session_.context;
    context.currentFile = list[static_cast<std::size_t>(session_.viewedIndex)];
    SecureDelete(session_, context.currentFile);

    list.erase(list.begin() + session_.viewedIndex);
    openform_.RereadFileList();
    view_.SetEditScrollMax(static_cast<int>(list.size()) - 1);

    if (!list.empty()) {
        if (static_cast<int>(list.size()) - 1 < session_.viewedIndex) session_.viewedIndex = 0;
        mainform_.ShowCurrentFile(list[static_cast<std::size_t>(session_.viewedIndex)]);
        view_.SetEditScrollPosition(session_.viewedIndex);
        mainform_.ReloadEditor(context.currentFile);
        return;
    }
    session_.viewedIndex = 0;
    view_.SetEditScrollPosition(0);
    mainform_.ShowUntitledEmpty();
    if (session_.editorShown) editor_.SetFocus();
    mainform_.ClearEditor();
}

void DestroyCommands::DestroySelectedFiles() {
    auto& list = session_.selectedlist;
    if (list.empty()) return;
    if (boxes_.ShowMessage(MessageKind::Warning,
                           "This action will destroy all selected files. Is this what you want "
                           "to do?",
                           MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    // Each entry leaves the list as its file goes, so that a failure part way
    // leaves a list of the files still there.
    try {
        BatchProgressReport batch(session_.progress, list.size());
        for (std::size_t done = 0; !list.empty(); ++done) {
            batch.Done(done);
            session_.context.currentFile = list.front();
            SecureDelete(session_, session_.context.currentFile);
            list.erase(list.begin());
        }
    } catch (const FileError&) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::string& path) { return !PathExists(path); }),
                   list.end());
        throw;
    }

    mainform_.ClearEditor();
    session_.viewedIndex = 0;
    if (session_.editorShown) editor_.SetFocus();
    mainform_.ShowCurrentFile(kUntitled);
    openform_.RereadFileList();
    view_.SetEditScrollMax(static_cast<int>(list.size()) - 1);
}

}  // namespace tw
