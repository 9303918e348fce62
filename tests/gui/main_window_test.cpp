// The main window's view: built as designed, and every control and menu item
// reaching the presenter's handler. Printing goes to a real PDF file.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

#include "gui/help_viewer.h"
#include "gui/main_window.h"
#include "gui/plain_text_editor.h"
#include "gui/qt_editor.h"
#include "gui/qt_printer.h"
#include "gui/qt_save_dialog.h"
#include "gui/up_down.h"
#include "tests/gui/modal_dialogs.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"

namespace tw::gui {
namespace {

using desktop::MessageAnswer;
using desktop::TextEncoding;
using ::testing::ElementsAre;
using namespace std::string_literals;

// Works the main window through its real widgets and checks the effect at the far side: the
// session, the scripted message boxes, the recorded windows, the clipboard, a saved file or a
// printed PDF. A click or menu trigger passes through MainWindow to the Tmainform presenter, which
// works on the shared Session and writes its results back to the window. The fixture prepares the
// session first, then builds and attaches the presenter, then shows the start state. Where a
// command opens a real modal dialog, WhenModalShows has to be armed before the click, because the
// click returns only after the dialog has closed.
class RecordingFileSelection : public FileSelection {
  public:
    // Returns at once instead of waiting for a user, so the command that opened the window runs on
    // to its end.
    void ShowModal() override { ++shown; }
    void AddToSelection(const std::string& path) override { added.push_back(path); }
    void RereadFileList() override {}
    int shown = 0;
    std::vector<std::string> added;
};

// Leaves the password empty, so a command ends right after asking.
class RecordingPasswordRequest : public PasswordRequest {
  public:
    void ShowModal() override { ++shown; }
    int shown = 0;
};

// Closes a modal dialog with OK or Cancel.
void Answer(QWidget* modal, bool accept) {
    // A modal widget that is not a QDialog has no accept or reject, so it is just closed; leaving
    // it open would keep the triggering call from returning.
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog) {
        modal->close();
    } else if (accept) {
        dialog->accept();
    } else {
        dialog->reject();
    }
}

// Falls back to the working directory when TW_SOURCE_DIR is unset. The path is handed to the
// presenter unchecked, so a test that opens the help checks the file itself.
std::string HelpFile() {
    const char* source = std::getenv("TW_SOURCE_DIR");
    return std::string(source ? source : ".") + "/help/Tarnwhel.hlp";
}

// Members are destroyed in reverse order of declaration. The presenter comes last and so goes
// first, while the session, window and desktop objects it was built from still exist; the dialog,
// printer and help viewer built with &window likewise go before the window. Keep this order when
// adding members.
class MainWindowTest : public ::testing::Test {
  public:
    void SetUp() override {
        PrepareSessionForPlainStart(session);
        // Held by pointer so that it can be built here, after the session has been prepared, and
        // not together with the members.
        presenter = std::make_unique<Tmainform>(
            session,
            MainFormDesktop{window, window.editorControl(), boxes, saveDialog, printer, help},
            openform, passwordbox, HelpFile());
        // The presenter is attached before the start state is shown, so the window already has its
        // handler if filling the controls raises events.
        window.SetPresenter(presenter.get());
        presenter->ShowStartState();
    }
    // The help window may have been opened by a test, so it is closed before the fixture is taken
    // down.
    void TearDown() override { help.close(); }

    // Looks a control up by its object name, at any depth below the window. The check is non-fatal
    // because gtest's ASSERT macros work only in functions returning void; a caller that has to go
    // on after a miss tests the pointer itself, as the placement test does.
    template <typename T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* Item(const char* name) { return Find<QAction>(name); }
    // QAbstractButton covers both the picture tool buttons and the two text push buttons. click()
    // does nothing on a disabled button, so a test that sees an effect has also shown the button
    // to be enabled.
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    void Trigger(const char* name) { Item(name)->trigger(); }
    // Works a speed-bar button or a menu item, whichever the name is.
    void Work(const char* name, bool menuItem) {
        if (menuItem) {
            Trigger(name);
        } else {
            Click(name);
        }
    }
    QString Caption() const { return window.windowTitle(); }
    QString Panel(int i) const { return window.panel(i)->text(); }

    // Two small plain files, selected and the first one viewed.
    void SelectTwoFiles() {
        // Fills the list directly, bypassing the file selection window. The scroll maximum is
        // therefore set by hand, to the last index: 1 for two files.
        session.selectedlist = {dir.Write("a.txt", "first"), dir.Write("b.txt", "second file")};
        window.SetEditScrollMax(1);
        presenter->ShowCurrentFile(session.selectedlist[0]);
    }

    test::TempDir dir;
    Session session;
    MainWindow window;
    test::FakeMessageBoxes boxes;
    QtSaveDialog saveDialog{&window, QDir::tempPath()};
    QtPrinter printer{&window};
    HelpViewer help{"Tarnwheel v1.51", &window};
    RecordingFileSelection openform;
    RecordingPasswordRequest passwordbox;
    std::unique_ptr<Tmainform> presenter;
};

// Undo must be off in both places, button and menu item, before anything has been typed.
TEST_F(MainWindowTest, StartsWithTheUntitledStateAndFilledFontControls) {
    EXPECT_EQ(Caption(), "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(Panel(0), "0 file(s) selected for processing.");
    EXPECT_EQ(Panel(1), "");
    EXPECT_EQ(Panel(2), "");
    EXPECT_FALSE(Find<QToolButton>("UndoButton")->isEnabled());
    EXPECT_FALSE(Item("EditUndoItem")->isEnabled());

    // The font controls are compared with the editor's own font and not with fixed values, because
    // the family in use depends on the fonts installed.
    const QFont editorFont = window.editor()->font();
    EXPECT_EQ(window.fontSizeField()->text(), QString::number(editorFont.pointSize()));
    EXPECT_EQ(window.fontNameBox()->currentText(), editorFont.family());
    EXPECT_GT(window.fontNameBox()->count(), 0);
}

// Positions are in pixels relative to the speed bar, which is why each control's parent is checked
// along with its geometry. Neighbours in a group touch: OpenButton starts at 8 and is 25 wide, so
// SaveButton starts at 33.
TEST_F(MainWindowTest, ControlsSitWhereTheyWereDesignedWithTheirHints) {
    struct Placed {
        const char* name;
        QRect place;
        const char* hint;
    };
    const Placed controls[] = {
        {"OpenButton", {8, 5, 25, 25}, "Open|"},
        {"SaveButton", {33, 5, 25, 25}, "Save|"},
        {"PrintButton", {58, 5, 25, 25}, "Print|"},
        {"UndoButton", {89, 5, 25, 25}, "Undo|"},
        {"CutButton", {114, 5, 25, 25}, "Cut|"},
        {"CopyButton", {139, 5, 25, 25}, "Copy|"},
        {"PasteButton", {164, 5, 25, 25}, "Paste|"},
        {"FontName", {191, 7, 131, 21}, "Select Font Name|"},
        {"FontSize", {325, 7, 31, 21}, "Select Font Size|"},
        {"encryptbuttn", {373, 5, 54, 25}, "Encrypt file(s)|"},
        {"decryptbuttn", {427, 5, 53, 25}, "Decrypt file(s)|"},
        {"deletebuttn", {480, 5, 41, 25}, "Delete file(s)|"},
        {"editscroll", {526, 4, 47, 26}, "Thumbs through selected files in the editor|"},
    };
    QWidget* speedBar = Find<QWidget>("SpeedBar");
    for (const Placed& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = Find<QWidget>(c.name);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), speedBar);
        EXPECT_EQ(w->geometry(), c.place);
        EXPECT_EQ(w->property("hint").toString(), c.hint);
        // The tooltip is the short hint, the part before the bar.
        EXPECT_EQ(w->toolTip(), QString(c.hint).section('|', 0, 0));
    }
    // The picture buttons carry pictures; the two text buttons bold captions.
    for (const char* name : {"OpenButton", "SaveButton", "PrintButton", "UndoButton", "CutButton",
                             "CopyButton", "PasteButton", "deletebuttn"}) {
        EXPECT_FALSE(Find<QToolButton>(name)->icon().isNull()) << name;
    }
    EXPECT_EQ(Find<QPushButton>("encryptbuttn")->text(), "Encrypt");
    EXPECT_TRUE(Find<QPushButton>("encryptbuttn")->font().bold());
    EXPECT_EQ(Find<QPushButton>("decryptbuttn")->text(), "Decrypt");
    EXPECT_TRUE(Find<QPushButton>("decryptbuttn")->font().bold());
    // Without focus of its own, the arrow control leaves the keyboard focus where it was when it
    // is clicked.
    EXPECT_EQ(Find<QWidget>("editscroll")->focusPolicy(), Qt::NoFocus);

    // The client area and the parts that share it.
    window.PlaceAsDesigned();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int menuHeight = window.menuBar()->height();
    EXPECT_EQ(window.width(), MainWindow::kClientWidth);
    // The designed height leaves out the menu bar, so its real height, which varies with style and
    // font, is subtracted first.
    EXPECT_EQ(window.height() - menuHeight, MainWindow::kClientHeight);
    EXPECT_EQ(speedBar->height(), 32);
    EXPECT_EQ(window.statusBar()->height(), 20);
    // The editor gets what the two bars leave of the client height: 360 - 32 - 20 = 308.
    EXPECT_EQ(window.editor()->height(), 360 - 32 - 20);
    EXPECT_EQ(window.panel(0)->width(), 180);
    EXPECT_EQ(window.panel(1)->width(), 175);
    EXPECT_EQ(window.panel(2)->width(), 200);
}

// Lines wrap at the widget's width, so no text runs off to the right and a horizontal bar has
// nothing to do.
TEST_F(MainWindowTest, EditorIsPlainWrappingTextWithAVerticalScrollBarOnly) {
    PlainTextEditor* editor = Find<PlainTextEditor>("RichEdit1");
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(PlainTextEditor::kMaxLength, 20000000);
    const QPalette p = editor->palette();
    // Equal colours keep a selection looking the same when the window loses activation.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight),
              p.color(QPalette::Active, QPalette::Highlight));
}

// The expected menus are written out in full and in display order. Adding, moving, renaming or
// enabling an item in the window means changing this table too.
TEST_F(MainWindowTest, MenuHasEveryItemWithItsCaptionHintAndState) {
    struct Entry {
        const char* caption;  // "-" for a separator
        const char* hint;     // null: no hint
        bool enabled;
    };
    struct Menu {
        const char* title;
        const char* hint;
        std::vector<Entry> items;
    };
    const std::vector<Menu> menus = {
        {"&File",
         "File Operations",
         {{"&New", "Create a new file", true},
          {"&Open...", "Open an existing file", true},
          {"&Save", "Save current file", true},
          {"Save &As...", "Save current file under a new name", true},
          {"&Deselect File", "Remove from processing list", true},
          {"Destroy &File(s)", "Secure Delete", true},
          {"&Erase Clipboard", nullptr, false},
          {"-", nullptr, true},
          {"&Print", "Print current file", true},
          {"-", nullptr, true},
          {"&Tarnwheel Preferences", "Customize Tarnwheel", false},
          {"&Change Administrator Password", "Restrict Program Use", false},
          {"E&xit", "Exit this application", true}}},
        {"E&dit",
         nullptr,
         {{"&Undo", "Undo the last action", false},
          {"-", nullptr, true},
          {"Cu&t", "Delete selected item", true},
          {"&Copy", "Copy selected item to clipboard", true},
          {"&Paste", "Paste contents of clipboard", true},
          {"-", nullptr, true},
          {"&Select All", "Highlight ALL editor text", false}}},
        {"&Encrypt",
         nullptr,
         {{"Encrypt &File(s)", "Encrypts files with current preferences", true},
          {"&Encrypt Selected Text", "Encrypts highlighted text in the editor", false},
          {"Encrypt &Clipboard", "Encrypts Clipboard Text", false}}},
        {"&Decrypt",
         nullptr,
         {{"Decrypt &File(s)", "Decrypts files with current preferences", true},
          {"&Decrypt Selected Text", "Decrypts highlighted text in the editor", false},
          {"Decrypt &Clipboard", "Decrypts clipboard contents", false}}},
        {"&MAC",
         nullptr,
         {{"MAC &Selected Text", "Creates a Message Authentication Code for highlighted text",
           false},
          {"MAC &Clipboard", "Creates a Message Authentication Code for clipboard text", false},
          {"&Authenticate Selected Text", "Verifies integrity of MAC signed selected text", false},
          {"Authenticate Clipboard &Text", "Verifies integrity of MAC signed clipboard text",
           false}}},
        {"&Help",
         nullptr,
         {{"&Contents", "Display the help contents screen", true},
          {"&Search for Help On...", "Search help file for a topic", true},
          {"&How to Use Help", "Help on using the help system", true},
          {"-", nullptr, true},
          {"&About...", "Show program information", false}}},
    };
    const QList<QAction*> bar = window.menuBar()->actions();
    // Sizes are compared fatally before the loop, since the loop indexes both lists with the same
    // counter.
    ASSERT_EQ(bar.size(), qsizetype(menus.size()));
    for (std::size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE(menus[m].title);
        QMenu* menu = bar[qsizetype(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(bar[qsizetype(m)]->text(), menus[m].title);
        // An action without a hint property yields an empty string, so a null hint in the table is
        // compared as "".
        EXPECT_EQ(bar[qsizetype(m)]->property("hint").toString(),
                  menus[m].hint ? menus[m].hint : "");
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), qsizetype(menus[m].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Entry& want = menus[m].items[std::size_t(i)];
            SCOPED_TRACE(want.caption);
            // Compared as std::string, because == on two char pointers would compare addresses. A
            // separator has no caption or hint to check, hence the early continue.
            if (std::string(want.caption) == "-") {
                EXPECT_TRUE(items[i]->isSeparator());
                continue;
            }
            // text() keeps the ampersands, so this also pins down the access key of every item.
            EXPECT_EQ(items[i]->text(), want.caption);
            EXPECT_EQ(items[i]->property("hint").toString(), want.hint ? want.hint : "");
            EXPECT_EQ(items[i]->isEnabled(), want.enabled);
            // No shortcuts, and no hints in the status bar.
            EXPECT_TRUE(items[i]->shortcut().isEmpty());
            EXPECT_TRUE(items[i]->statusTip().isEmpty());
        }
    }
}

// Consecutively typed characters merge into one undo step, so a single undo removes all of "abc".
// The second round of typing gives the menu item something of its own to undo.
TEST_F(MainWindowTest, FirstEditEnablesUndoAndUndoRunsTheEditorsUndo) {
    window.show();
    window.editor()->setFocus();
    QTest::keyClicks(window.editor(), "abc");
    EXPECT_TRUE(Find<QToolButton>("UndoButton")->isEnabled());
    EXPECT_TRUE(Item("EditUndoItem")->isEnabled());
    Find<QToolButton>("UndoButton")->click();
    EXPECT_EQ(window.editor()->toPlainText(), "");
    QTest::keyClicks(window.editor(), "xy");
    Item("EditUndoItem")->trigger();
    EXPECT_EQ(window.editor()->toPlainText(), "");
}

// Both routes must reach the same window, so the counter stands at 2 after one use of each.
TEST_F(MainWindowTest, OpenFromButtonAndMenuShowsTheFileSelection) {
    Click("OpenButton");
    Trigger("FileOpenItem");
    EXPECT_EQ(openform.shown, 2);
}

// One way of starting a command. The name becomes part of the gtest name and so must be letters
// and digits only; menuItem tells Work whether control names an action or a button.
struct CommandRow {
    const char* name;
    const char* control;
    bool menuItem;
    const char* operation;
};
// Test names show the row, not its bytes.
void PrintTo(const CommandRow& row, std::ostream* os) {
    *os << row.name;
}

class ProcessingCommandTest : public MainWindowTest,
                              public ::testing::WithParamInterface<CommandRow> {};

// Two files are selected, yet the password window may open just once: the password is asked per
// command, not per file. The empty password then ends the command, and the operation recorded in
// the session shows which command was started.
TEST_P(ProcessingCommandTest, AsksForThePasswordOnceForItsOperation) {
    SelectTwoFiles();
    const CommandRow& row = GetParam();
    Work(row.control, row.menuItem);
    EXPECT_EQ(passwordbox.shown, 1);
    EXPECT_EQ(session.context.operation, row.operation);
}

// The last argument names the instances after the row, as in
// Controls/ProcessingCommandTest.AsksForThePasswordOnceForItsOperation/EncryptButton; without it
// gtest would number them.
INSTANTIATE_TEST_SUITE_P(
    Controls, ProcessingCommandTest,
    ::testing::Values(CommandRow{"EncryptButton", "encryptbuttn", false, "encrypt"},
                      CommandRow{"EncryptMenu", "dmnuEncryptFiles", true, "encrypt"},
                      CommandRow{"DecryptButton", "decryptbuttn", false, "decrypt"},
                      CommandRow{"DecryptMenu", "dmnuDecryptFiles", true, "decrypt"}),
    [](const auto& row) { return std::string(row.param.name); });

// Cancelling must leave the selection alone. That also matters within the test, since the menu
// route needs files still selected after the button route has asked.
TEST_F(MainWindowTest, DestroyFromButtonAndMenuAsksFirst) {
    SelectTwoFiles();
    boxes.defaultAnswer = MessageAnswer::Cancel;
    Click("deletebuttn");
    Trigger("destroymnu");
    const std::string ask =
        "This action will destroy all selected files. Is this what you want to do?";
    EXPECT_THAT(boxes.texts(), ElementsAre(ask, ask));
    EXPECT_EQ(session.selectedlist.size(), 2u);
}

// With an empty selection the command answers with a message instead of touching the list.
TEST_F(MainWindowTest, DeselectWithNothingSelectedSaysSo) {
    Trigger("filemnudeselect");
    EXPECT_THAT(boxes.texts(), ElementsAre("No file currently selected."));
}

// Viewed index through the test: 0 at the start, 1 after the first step, still 1 at the end of the
// list, then 0 again. Caption, editor text and session index must move together.
TEST_F(MainWindowTest, EditscrollArrowsStepThroughTheSelection) {
    SelectTwoFiles();
    UpDown* scroll = window.editscrollControl();
    scroll->nextButton()->click();
    EXPECT_EQ(Caption().toStdString(), session.selectedlist[1] + " - Tarnwheel v1.51");
    EXPECT_EQ(window.editor()->toPlainText(), "second file");
    EXPECT_EQ(session.viewedIndex, 1);
    // At the end of the list the arrow does not wrap.
    scroll->nextButton()->click();
    EXPECT_EQ(session.viewedIndex, 1);
    scroll->previousButton()->click();
    EXPECT_EQ(session.viewedIndex, 0);
    EXPECT_EQ(window.editor()->toPlainText(), "first");
}

// The size is typed key by key, so the field passes through "1" before it holds "14"; the font is
// checked only once the typing is done.
TEST_F(MainWindowTest, FontControlsChangeTheEditorFont) {
    window.fontSizeField()->clear();
    QTest::keyClicks(window.fontSizeField(), "14");
    EXPECT_EQ(window.editor()->font().pointSize(), 14);
    // The arrows work on the typed value: 14 goes up to 15, then two steps down give 13. The field
    // and the editor font have to follow.
    Find<UpDown>("UpDown1")->nextButton()->click();
    EXPECT_EQ(window.fontSizeField()->text(), "15");
    EXPECT_EQ(window.editor()->font().pointSize(), 15);
    Find<UpDown>("UpDown1")->previousButton()->click();
    Find<UpDown>("UpDown1")->previousButton()->click();
    EXPECT_EQ(window.editor()->font().pointSize(), 13);

    QComboBox* names = window.fontNameBox();
    // Needs at least two font families on the machine, or there would be no other one to choose.
    ASSERT_GT(names->count(), 1);
    // Picks an index that differs from the current one, because setting a combo box to the index
    // it already has signals no change.
    const int other = names->currentIndex() == 0 ? 1 : 0;
    names->setCurrentIndex(other);
    EXPECT_EQ(window.editor()->font().family(), names->itemText(other));
}

// Each of the three commands is used once by button and once by menu item. The clipboard belongs
// to the whole application, so its content outlives the single steps.
TEST_F(MainWindowTest, CutCopyPasteGoThroughTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    window.editorControl().SetText("one\r\ntwo", TextEncoding::Utf8);
    window.editor()->selectAll();
    Click("CopyButton");
    // The text went in with CR LF, but the editor holds line breaks as its own paragraph ends and
    // copies them as a bare LF.
    EXPECT_EQ(clipboard->text(), "one\ntwo");
    Trigger("EditCutItem");
    EXPECT_EQ(window.editor()->toPlainText(), "");
    clipboard->setText("pasted");
    Click("PasteButton");
    Trigger("EditPasteItem");
    // The cut left the editor empty, so two pastes of "pasted", one by each route, give exactly
    // this.
    EXPECT_EQ(window.editor()->toPlainText(), "pastedpasted");
    window.editor()->selectAll();
    Trigger("EditCopyItem");
    Click("CutButton");
    // Copy and cut put the same text on the clipboard, so this value alone cannot tell them apart;
    // the emptied editor below shows that the cut ran.
    EXPECT_EQ(clipboard->text(), "pastedpasted");
    EXPECT_EQ(window.editor()->toPlainText(), "");
}

struct DialogRow {
    const char* name;
    const char* control;
    bool menuItem;
    const char* title;  // null: the print dialog
};
// Test names show the row, not its bytes.
void PrintTo(const DialogRow& row, std::ostream* os) {
    *os << row.name;
}

class DialogCommandTest : public MainWindowTest, public ::testing::WithParamInterface<DialogRow> {};

// Arms the handler, then works the control. The handler notes what kind of dialog came up and
// cancels it, so nothing is saved or printed.
TEST_P(DialogCommandTest, ShowsItsDialog) {
    const DialogRow& row = GetParam();
    QString title;
    bool printDialog = false;
    auto ran = test::WhenModalShows([&](QWidget* modal) {
        title = modal->windowTitle();
        printDialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
        Answer(modal, false);
    });
    Work(row.control, row.menuItem);
    // If no dialog opened, the notes above are still at their defaults and comparing them would
    // mean nothing.
    ASSERT_TRUE(*ran);
    // The print dialog is recognised by its class, because its title belongs to Qt and is not set
    // down in the table.
    if (row.title) {
        EXPECT_EQ(title, row.title);
    } else {
        EXPECT_TRUE(printDialog);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DialogCommandTest,
    ::testing::Values(DialogRow{"SaveButtonWhileUntitled", "SaveButton", false, "Save Untitled as"},
                      DialogRow{"SaveMenu", "FileSaveItem", true, "Save Untitled as"},
                      DialogRow{"SaveAsMenu", "FileSaveAsItem", true, "Save Untitled as"},
                      DialogRow{"NewMenu", "FileNewItem", true,
                                "Provide filename and path for new, empty file"},
                      DialogRow{"PrintButton", "PrintButton", false, nullptr},
                      DialogRow{"PrintMenu", "FilePrintItem", true, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// The dialog hides the last parentheses, so the names show as written; "*.*"
// stands for every file, also one without a dot; a pattern list keeps each of
// its patterns, and a name without a pattern is no filter.
TEST(SaveDialogNameFilters, ShowTheNamesAsWrittenWithQtPatterns) {
    // The filter named "All (*.*)" needs the extra "(*)": Qt takes the last parentheses as the
    // pattern, and "*.*" there would leave out names without a dot.
    EXPECT_THAT(
        SaveDialogNameFilters(desktop::kSaveDialogFilter),
        ElementsAre("All (*.*) (*)", "Text Files (*.TXT) (*.TXT)", "Key Files (*.key) (*.key)"));
    // Traced: "Texts" pairs with "*.txt;*.*", where the semicolon becomes a space and "*.*"
    // becomes "*"; "Dangling" has no partner and is dropped, leaving one filter.
    EXPECT_THAT(SaveDialogNameFilters("Texts|*.txt;*.*|Dangling"), ElementsAre("Texts (*.txt *)"));
}

// The three commands run one after another on the same viewer, so each must also replace what the
// one before has left showing.
TEST_F(MainWindowTest, HelpMenuOpensTheHelpWindow) {
    // A missing file would open the engine's modal warning, which no one answers here.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(HelpFile()))) << HelpFile();
    Trigger("HelpContentsItem");
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.Tabs()->currentIndex(), 0);
    EXPECT_EQ(help.ShownTitle(), "Welcome to Tarnwheel");
    Trigger("HelpSearchItem");
    EXPECT_EQ(help.Tabs()->currentIndex(), 1);
    EXPECT_EQ(help.KeywordEdit()->text(), "");
    Trigger("HelpHowToUseItem");
    EXPECT_EQ(help.ShownTitle(), "How to Use Help");
}

// The answer is queued before the exit command, since the question is asked and answered inside
// the trigger. "No" discards the text and lets the window close; the closed signal and the hidden
// window are checked separately.
TEST_F(MainWindowTest, ClosingAsksToSaveEditedTextThenEnds) {
    bool closed = false;
    QObject::connect(&window, &MainWindow::closed, [&] { closed = true; });
    window.show();
    window.editor()->setFocus();
    QTest::keyClicks(window.editor(), "edited");
    boxes.QueueAnswer(MessageAnswer::No);
    Trigger("FileExitItem");
    EXPECT_THAT(boxes.texts(), ElementsAre("Save changes to Untitled?"));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.isVisible());
}

// An unedited file must be saved from its own bytes, not from the editor's text, which has already
// lost the difference between line breaks.
TEST_F(MainWindowTest, SaveAsWritesAFileOpenedUneditedBackByteForByte) {
    // Latin-1 text with mixed line breaks: not UTF-8, so shown byte for byte.
    const std::string original = dir.Write("latin.txt", "caf\xE9\r\nna\xEFve\nline\r\n\xA0\0end"s);
    presenter->LoadViewedFile(original);
    // The byte E9 followed by a CR is not a valid UTF-8 sequence, which is what makes the loader
    // settle on Latin-1.
    EXPECT_EQ(window.editorControl().Encoding(), TextEncoding::Latin1);
    // The editor reports every break as CR LF, so the lone LF after the second word has grown: 23
    // bytes in the file, 24 here. Writing this text out would not reproduce the original. The s
    // suffix keeps the embedded zero byte from ending the literal.
    EXPECT_EQ(window.editorControl().Text(), "caf\xE9\r\nna\xEFve\r\nline\r\n\xA0\0end"s);
    const std::string copy = dir.File("copy.txt");
    auto ran = test::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        // fileNameEdit is the object name inside Qt's own file dialog; a native dialog would have
        // no such child.
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        // The wrong dialog still has to be closed, or the trigger below would never return and the
        // test would hang instead of failing.
        if (!name) {
            ADD_FAILURE() << "not the save dialog: " << modal->metaObject()->className();
            modal->close();
            return;
        }
        // Typed into the name field, as a user would.
        name->setText(QString::fromStdString(copy));
        // QFileDialog makes accept() protected while it is public in QDialog, hence the cast. The
        // call is virtual, so the file dialog's own handling still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    Trigger("FileSaveAsItem");
    ASSERT_TRUE(*ran);
    EXPECT_EQ(test::ReadAll(copy), test::ReadAll(original));
    EXPECT_EQ(Caption().toStdString(), copy + " - Tarnwheel v1.51");
}

// Runs a command-line tool and gives its standard output.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false both when the program cannot start and when it is still running
    // after 30 seconds. Every failure gives an empty string, which the callers' checks then
    // reject.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the page count from the "Pages:" line of pdfinfo. That label is six characters long, so
// mid(6) leaves the padded number. Without such a line, as after a failed run, the result is -1,
// which matches no expected count.
int PdfPages(const QString& pdf) {
    const QString info = RunTool("pdfinfo", {pdf});
    for (const QString& line : info.split('\n')) {
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Sends the printer's output to a PDF file and reads it back with command-line tools, so the
// checks cover the finished pages and not just the calls made.
class PrintToPdfTest : public MainWindowTest {
  public:
    void SetUp() override {
        // The base set-up comes first: it builds the presenter that Print later reaches through
        // the button.
        MainWindowTest::SetUp();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
            QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
            // A missing tool fails the test instead of skipping it, and the fatal failure keeps
            // the body from running.
            GTEST_FAIL()
                << "pdftotext and pdfinfo are needed (poppler-utils, scripts/bootstrap.sh)";
        }
        pdf = QString::fromStdString(dir.File("out.pdf"));
        // Naming an output file ending in .pdf makes QPrinter write a PDF there instead of using a
        // real printer.
        printer.printer().setOutputFileName(pdf);
    }
    // Prints through the print dialog, accepting it as a user would.
    void Print() {
        auto ran = test::WhenModalShows([](QWidget* modal) { Answer(modal, true); });
        Click("PrintButton");
        ASSERT_TRUE(*ran);
        // A printing problem would show as a message box, so none may have appeared. The streamed
        // front() is evaluated only when the check fails, and then the list has an entry.
        ASSERT_TRUE(boxes.texts().empty()) << boxes.texts().front();
    }
    QString pdf;
};

// The -layout option keeps the text in the arrangement it has on the page, and "-" sends it to
// standard output. Lines are trimmed because the page margin may come out as leading spaces.
TEST_F(PrintToPdfTest, ShortTextPrintsOnOnePageStartingWithItsFirstLine) {
    window.editorControl().SetText("First line of the text\r\nsecond line\r\nthird",
                                   TextEncoding::Utf8);
    Print();
    EXPECT_EQ(PdfPages(pdf), 1);
    const QStringList lines =
        RunTool("pdftotext", {"-layout", pdf, "-"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), "First line of the text");
    EXPECT_EQ(lines[1].trimmed(), "second line");
    EXPECT_EQ(lines[2].trimmed(), "third");
}

// The last line has no line break after it, so this also checks that an unfinished final line is
// printed.
TEST_F(PrintToPdfTest, LongTextRunsOverSeveralPagesInOrder) {
    std::string text;
    for (int i = 1; i <= 300; ++i) text += "Line number " + std::to_string(i) + "\r\n";
    text += "The last line";
    window.editorControl().SetText(text, TextEncoding::Utf8);
    Print();
    const int pages = PdfPages(pdf);
    // The exact count depends on font and paper size, so only a break into more than one page is
    // required.
    EXPECT_GE(pages, 2);
    const QString first = RunTool("pdftotext", {"-f", "1", "-l", "1", pdf, "-"});
    // The newline in the pattern matters: without it "Line number 10" would match as well.
    EXPECT_TRUE(first.trimmed().startsWith("Line number 1\n")) << first.left(80).toStdString();
    const QString all = RunTool("pdftotext", {pdf, "-"});
    // Every line once, in order, none cut off at a page break.
    qsizetype at = 0;
    // Each search starts right behind the previous match, so a line printed too early is not
    // found. A miss gives -1, which is below at, since at never goes under 0.
    for (int i = 1; i <= 300; ++i) {
        const QString line = QString("Line number %1\n").arg(i);
        const qsizetype found = all.indexOf(line, at);
        ASSERT_GE(found, at) << "missing or out of order: " << i;
        at = found + line.size();
    }
    EXPECT_GE(all.indexOf("The last line", at), at);
}

}  // namespace
}  // namespace tw::gui
