#pragma once

#include <QDir>
#include <string>

#include "gui/help_viewer.h"
#include "gui/main_window.h"
#include "gui/qt_clipboard.h"
#include "gui/qt_editor.h"
#include "gui/qt_printer.h"
#include "gui/qt_save_dialog.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/scripted_file_selection.h"
#include "tests/support/scripted_password_request.h"
#include "ui/main_form.h"

namespace tw::test {

// The real main window and its presenter, with Qt's save dialog, printer,
// help window and clipboard; the message boxes, the file selection window and
// the password dialog are scripted (an unscripted password is empty, so a
// command ends right after asking). Started plainly, as the program starts
// before the settings file is read.
class MainWindowHarness {
  protected:
    explicit MainWindowHarness(std::string helpFile)
        : presenter(
              session,
              {window, window.editorControl(), boxes, saveDialog, printer, help, clipboardControl},
              openform, passwordbox, std::move(helpFile)) {
        PrepareSessionForPlainStart(session);
        window.SetPresenter(&presenter);
        presenter.ShowStartState();
    }
    ~MainWindowHarness() { help.close(); }

    Session session;
    gui::MainWindow window;
    FakeMessageBoxes boxes;
    gui::QtSaveDialog saveDialog{&window, QDir::tempPath()};
    gui::QtPrinter printer{&window};
    gui::HelpViewer help{"Tarnwheel v1.51", &window};
    gui::QtClipboard clipboardControl;
    ScriptedFileSelection openform{session};
    ScriptedPasswordRequest passwordbox{session};
    Tmainform presenter;
};

}  // namespace tw::test
