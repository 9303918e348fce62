#include <QApplication>
#include <QFont>
#include <QTimer>

#include "gui/file_selection_widget.h"
#include "gui/file_system_name.h"
#include "gui/help_viewer.h"
#include "gui/main_window.h"
#include "gui/password_dialog_widget.h"
#include "gui/progress_dialog.h"
#include "gui/qt_editor.h"
#include "gui/qt_key_file_chooser.h"
#include "gui/qt_message_boxes.h"
#include "gui/qt_printer.h"
#include "gui/qt_save_dialog.h"
#include "processing/file_selection_window.h"
#include "processing/interrupted_files.h"
#include "session/session.h"
#include "settings/settings_file.h"
#include "text/password_dialog.h"
#include "ui/application_title.h"
#include "ui/main_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarnwheel");
    // The windows were laid out for an 8-point sans-serif face; DejaVu Sans
    // at 8 points fits the same places.
    QApplication::setFont(QFont("DejaVu Sans", 8));
    // Closing the main window ends the program, even while the help window is open.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString title = QString::fromUtf8(tw::kApplicationTitle);
    const QString programFolder = QCoreApplication::applicationDirPath();

    // One session for the whole run; until the settings file is read at
    // start-up, the windows start from the default settings record.
    tw::Session session;
    tw::PrepareSessionForPlainStart(session);
    session.journal.emplace(tw::JournalDirectoryBeside(tw::SettingsFilePath()));

    // The windows, once each, in their order: the main window first.
    tw::gui::MainWindow mainform;
    tw::gui::QtMessageBoxes boxes(title, &mainform);
    tw::gui::ProgressDialog progress(title, &mainform);
    session.progress = &progress;
    tw::gui::QtSaveDialog saveDialog(&mainform, programFolder);
    tw::gui::QtPrinter printer(&mainform);
    tw::gui::HelpViewer help(title, &mainform);

    tw::gui::PasswordDialogWidget passwordView(&mainform);
    tw::gui::QtKeyFileChooser keyFileChooser(&mainform);
    tw::Tpasswordbox passwordbox(session, passwordView, keyFileChooser, boxes);
    passwordView.Attach(passwordbox);

    tw::gui::FileSelectionWidget openView(&mainform);
    tw::Topenform openform(session, openView, boxes);
    openView.Attach(openform);

    tw::Tmainform presenter(
        session, {mainform, mainform.editorControl(), boxes, saveDialog, printer, help}, openform,
        passwordbox, tw::gui::FileSystemBytes(programFolder + "/" + tw::kHelpFileName));
    mainform.SetPresenter(&presenter);
    presenter.ShowStartState();

    QObject::connect(&mainform, &tw::gui::MainWindow::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mainform.PlaceAsDesigned();
    mainform.show();
    // Files an interrupted run left half processed are offered for recovery
    // as soon as the window is up.
    QTimer::singleShot(0, &mainform,
                       [&] { tw::RecoverInterruptedFilesAtStart(session, boxes, passwordbox); });
    return app.exec();
}
