#include "processing/destroy_commands.h"

#include <algorithm>

#include "files/file_error.h"
#include "files/file_status.h"
#include "processing/command_boundary.h"
#include "processing/secure_delete.h"

namespace tw {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;

DestroyCommands::DestroyCommands(Session& session, desktop::MessageBoxes& boxes,
                                 FileSelection& openform, MainWindowSteps& mainform)
    : session_(session), boxes_(boxes), openform_(openform), mainform_(mainform) {}

void DestroyCommands::deletebuttnClick() {
    const bool done = ShowingFileErrors(boxes_, [&] {
        if (IsOn(session_.settings.processAll)) {
            DestroySelectedFiles();
        } else {
            DestroyCurrentFile();
        }
    });
    if (!done) {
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
    mainform_.RemoveViewedEntry(UntitledPanels::Blank);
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
        while (!list.empty()) {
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

    mainform_.ShowEmptyList(UntitledPanels::SizeAndFormat);
    openform_.RereadFileList();
}

}  // namespace tw
