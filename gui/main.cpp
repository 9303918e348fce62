#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QTimer>
#include <iostream>

#include "files/open_file_limit.h"
#include "gui/about_box_widget.h"
#include "gui/admin_dialog_widget.h"
#include "gui/file_selection_widget.h"
#include "gui/file_system_name.h"
#include "gui/help_viewer.h"
#include "gui/main_window.h"
#include "gui/main_window_frame.h"
#include "gui/options_window.h"
#include "gui/password_dialog_widget.h"
#include "gui/program_icon.h"
#include "gui/progress_dialog.h"
#include "gui/qt_clipboard.h"
#include "gui/qt_editor.h"
#include "gui/qt_key_file_chooser.h"
#include "gui/qt_message_boxes.h"
#include "gui/qt_printer.h"
#include "gui/qt_save_dialog.h"
#include "gui/screen_placement.h"
#include "processing/file_selection_window.h"
#include "processing/interrupted_files.h"
#include "session/session.h"
#include "settings/admin_password_box.h"
#include "settings/admin_record.h"
#include "settings/options_form.h"
#include "settings/settings_file.h"
#include "text/password_dialog.h"
#include "ui/about_box.h"
#include "ui/application_title.h"
#include "ui/help_file_location.h"
#include "ui/main_form.h"
#include "ui/start_arguments.h"
#include "ui/start_up.h"

int main(int argc, char** argv) {
    if (const auto answered = tw::AnswerHelpOrVersion({argv + 1, argv + argc}, std::cout)) {
        return *answered;
    }
    // Before any batch, and before the toolkit starts anything of its own.
    tw::RaiseOpenFileLimit();
    QApplication app(argc, argv);
    // The toolkit has taken its own options out of argv; the rest are ours.
    const tw::StartArguments start = tw::ReadStartArguments({argv + 1, argv + argc});
    if (!start.unknownOption.empty()) {
        std::cerr << tw::UnknownOptionMessage(start.unknownOption) << "\n";
        return tw::kExitUnknownOption;
    }
    QApplication::setApplicationName("Tarnwheel");
    // Ties the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(TARNWHEEL_APP_ID);
    // The installed icon; the drawn one where the program runs uninstalled.
    QApplication::setWindowIcon(
        QIcon::fromTheme(TARNWHEEL_APP_ID, QIcon(tw::gui::ProgramIcon(64))));
    // The windows were laid out for an 8-point sans-serif face; DejaVu Sans
    // at 8 points fits the same places.
    QApplication::setFont(QFont("DejaVu Sans", 8));
    // Closing the main window ends the program, even while the help window is open.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString title = QString::fromUtf8(tw::kApplicationTitle);
    const QString programFolder = QCoreApplication::applicationDirPath();

    // One session for the whole run. Until the start-up sequence has loaded the
    // settings file, every byte of the settings record is 0.
    tw::Session session;
    session.journal.emplace(tw::JournalDirectoryBeside(tw::SettingsFilePath()));

    // The windows, once each, in their order: the main window first.
    tw::gui::MainWindow mainform;
    tw::gui::QtMessageBoxes boxes(title, &mainform);
    tw::gui::ProgressDialog progress(title, &mainform);
    session.progress = &progress;
    tw::gui::QtSaveDialog saveDialog(&mainform, tw::gui::FileSystemName(tw::UserHomeDirectory()));
    tw::gui::QtPrinter printer(&mainform);
    tw::gui::HelpViewer help(title, &mainform);
    tw::gui::QtClipboard clipboard;

    tw::gui::PasswordDialogWidget passwordView(&mainform);
    tw::gui::QtKeyFileChooser keyFileChooser(&mainform);
    tw::Tpasswordbox passwordbox(session, passwordView, keyFileChooser, boxes);
    passwordView.Attach(passwordbox);

    tw::gui::FileSelectionWidget openView(&mainform);
    tw::Topenform openform(session, openView, boxes);
    openView.Attach(openform);

    tw::gui::OptionsWindow optionsView(&mainform);
    tw::gui::QtMainWindowFrame mainFrame(mainform);

    tw::gui::AdminDialogWidget adminView(&mainform);
    tw::TAdpasswordbox adpasswordbox(adminView, boxes, tw::AdminRecordPath());
    adminView.Attach(adpasswordbox);

    tw::Tmainform presenter(
        session, {mainform, mainform.editorControl(), boxes, saveDialog, printer, help, clipboard},
        openform, passwordbox, tw::HelpFilePath(tw::gui::FileSystemBytes(programFolder)));
    tw::TOptionsForm optionsForm(session, {optionsView, mainFrame, boxes}, presenter, adpasswordbox,
                                 tw::SettingsFilePath());
    optionsView.Attach(optionsForm);

    tw::gui::QtAboutBoxFactory aboutBoxes(&mainform);
    mainform.SetPresenter(&presenter);
    mainform.SetSettingsCommands([&] { optionsForm.TarnwheelPreferences1Click(); },
                                 [&] { adpasswordbox.ChangeAdministratorPassword1Click(); },
                                 [&] {
                                     tw::HelpAbout(
                                         aboutBoxes, [] { return tw::ReadMemoryStatus(); },
                                         tw::LocaleThousandsSeparator());
                                 });
    presenter.ShowStartState();

    QObject::connect(&mainform, &tw::gui::MainWindow::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The designed size first; the stored options may change it, and the
    // window is centred at the size they leave.
    mainform.PlaceAsDesigned();
    if (!tw::RunStartUpSequence(session, {adpasswordbox, optionsForm, boxes})) return 0;
    tw::gui::CentreOnScreen(mainform);
    mainform.show();
    // Once the window is up, so that a message comes over it: first the files
    // an interrupted run left half processed are offered for recovery, then
    // the files named on the command line are added.
    QTimer::singleShot(0, &mainform, [&] {
        tw::RecoverInterruptedFilesAtStart(session, boxes, passwordbox);
        presenter.OpenStartFiles(start.paths);
    });
    return app.exec();
}
