#pragma once

#include <string>

#include "desktop/editor.h"
#include "desktop/help.h"
#include "desktop/main_window_view.h"
#include "desktop/message_box.h"
#include "desktop/printer.h"
#include "desktop/save_dialog.h"
#include "processing/destroy_commands.h"
#include "processing/file_commands.h"
#include "processing/file_selection.h"
#include "processing/main_window_steps.h"
#include "session/session.h"
#include "text/password_request.h"
#include "ui/editor_file_text.h"

namespace tw {

// The screen side of the main window, as its presenter uses it.
struct MainFormDesktop {
    desktop::MainWindowView& view;
    desktop::Editor& editor;  // RichEdit1
    desktop::MessageBoxes& boxes;
    desktop::SaveDialog& saveDialog;
    desktop::Printer& printer;
    desktop::Help& help;
};

// The main window's presenter: the state that ties the editor to the selected
// list, the status display, the editor's file, edit, font and help commands,
// and the processing commands of the speed bar and menu.
//
// Every public handler is a command boundary: a FileError (or a printing
// error) is shown in an error box there and never escapes to the view.
class Tmainform : public MainWindowSteps {
  public:
    // helpFile: the full path of the help file (the program's folder followed
    // by kHelpFileName). The references must outlive the presenter.
    Tmainform(Session& session, MainFormDesktop desktop, FileSelection& openform,
              PasswordRequest& passwordbox, std::string helpFile);

    // The window as it first appears: "Untitled", an empty list, Undo
    // disabled, the font controls filled. Run once after the view is built.
    void ShowStartState();

    // Steps that other commands call (they may throw FileError).
    void ShowCurrentFile(const std::string& name) override;
    void ShowDetectedFile(const std::string& name) override;
    // Loads the file into the editor (the file's own bytes, see
    // EditorFileText), gives it the focus and clears the modified mark.
    void LoadViewedFile(const std::string& path);
    void ReloadEditor(const std::string& path) override;
    void ViewEntry(std::size_t index) override;
    void RemoveViewedEntry(UntitledPanels emptyPanels) override;
    void ShowEmptyList(UntitledPanels panels) override;
    void ShowViewedEntryAfterError() override;
    // Empties the editor and clears its modified mark.
    void ClearEditor();
    // The state of an empty list: "Untitled" is the current file and the
    // caption, panel 0 counts no file and the other two panels are empty.
    void ShowUntitledEmpty();
    void AskSaveChanges() override;
    void FillFontList();

    // Event handlers of the window.
    void RichEdit1Change();
    void editscrollClick();
    void filemnudeselectClick();

    void FileNew();
    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void FilePrint();
    void FileExit();
    // Every attempt to close the window; true lets it close.
    bool FormCloseQuery();

    void EditUndo();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void FontNameChange();
    void FontSizeChange();

    void HelpContents();
    void HelpSearch();
    void HelpHowToUse();

    // Processing commands (Encrypt, Decrypt, Destroy).
    void encryptbuttnClick() { fileCommands_.encryptbuttnClick(); }
    void dmnuEncryptFilesClick() { fileCommands_.dmnuEncryptFilesClick(); }
    void decryptbuttnClick() { fileCommands_.decryptbuttnClick(); }
    void dmnuDecryptFilesClick() { fileCommands_.dmnuDecryptFilesClick(); }
    void deletebuttnClick() { destroyCommands_.deletebuttnClick(); }
    void destroymnuClick() { destroyCommands_.destroymnuClick(); }

    // State for tests and for the later commands.
    bool freshText() const { return freshText_; }
    const std::string& helpFile() const { return helpFile_; }

  private:
    template <typename Step>
    bool Guarded(Step step);
    void ReportError(const std::string& message);
    // Panels 1 and 2 from the detected context, and Undo disabled for fresh text.
    void ShowFileStatus(const std::string& name);
    void DropTopmost();
    void RestoreTopmost();
    bool SaveAsSteps();
    std::string DialogName(std::string chosen) const;
    bool ConfirmOverwrite(const std::string& path);
    void WriteEditorText(const std::string& path);
    void ViewAddedFile(const std::string& path);
    int IndexOf(const std::string& path) const;
    void SaveSteps();
    bool EditorHoldsCurrentFile() const;

    Session& session_;
    desktop::MainWindowView& view_;
    desktop::Editor& editor_;
    desktop::MessageBoxes& boxes_;
    desktop::SaveDialog& saveDialog_;
    desktop::Printer& printer_;
    desktop::Help& help_;
    FileSelection& openform_;
    std::string helpFile_;

    bool freshText_ = true;
    // The file whose text the editor holds, and the form of its bytes.
    EditorFileText editorFile_;

    FileCommands fileCommands_;
    DestroyCommands destroyCommands_;
};

// The session as the windows start until the settings file takes over: the
// default settings record, the editor shown, chaining off, no current file.
void PrepareSessionForPlainStart(Session& session);

}  // namespace tw
