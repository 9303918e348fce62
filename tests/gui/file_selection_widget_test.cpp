// The file selection window: built as designed, and its buttons, lists, scroll
// bars and label menus reaching the Topenform.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "gui/file_selection_widget.h"
#include "processing/directory_listing.h"
#include "processing/file_selection_window.h"
#include "tests/gui/modal_dialogs.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/temp_dir.h"

namespace tw::gui {
namespace {

using testing::ElementsAre;

// Picks a menu item as the user would, once the menu has popped up.
std::shared_ptr<bool> WhenMenuShows(const char* itemName, std::function<void(QMenu*)> look = {}) {
    // The timer's callback holds its own copy of the shared flag, so the flag lives on even if the
    // caller's scope ends first.
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No menu is up yet, so the timer simply tries again 10 ms later.
        if (!menu) return;
        // Stopped before the menu is touched, since handling the key may run events, and a second
        // timeout would pick again. The timer is deleted later because this code runs inside its
        // own signal.
        timer->stop();
        timer->deleteLater();
        *ran = true;
        if (look) look(menu);
        for (QAction* action : menu->actions()) {
            // This only moves the menu's highlight to the item; the Return key below is what
            // chooses it.
            if (action->objectName() == itemName) menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start(10);
    return ran;
}

// Runs the real window and its Topenform on a temporary folder holding a.txt and b.key. The window
// starts from the process's current directory, so SetUp moves there before a test opens it.
class FileSelectionWidgetTest : public testing::Test {
  protected:
    void SetUp() override {
        oldCwd_ = CurrentDirectory();
        dir.Write("a.txt", "plain");
        dir.Write("b.key", "key");
        ASSERT_TRUE(ChangeCurrentDirectory(dir.path()));
        // Read back instead of taken from dir.path(), so that the paths the tests expect are
        // spelled the way the process reports its directory.
        root = CurrentDirectory();
        widget.Attach(form);
    }
    // The current directory is shared by all tests in the process, so it goes back before the
    // temporary folder is given up.
    void TearDown() override { ChangeCurrentDirectory(oldCwd_); }

    template <typename T>
    T* Child(const char* name) {
        T* child = widget.findChild<T*>(name);
        if (!child) ADD_FAILURE() << "no control " << name;
        return child;
    }
    QString StatusPanel(int number) {
        // The numbers here start at 1, as in the object names, while SetStatusPanel counts from 0:
        // its panel 0 is openstatuspanel1.
        return Child<QLabel>(QString("openstatuspanel%1").arg(number).toUtf8().constData())->text();
    }

    test::TempDir dir;
    std::string root;
    Session session;
    test::FakeMessageBoxes messages;
    FileSelectionWidget widget;
    // Declared after the session, window and message boxes it is built from. The fixed list with
    // "/" keeps the drives independent of what the machine has mounted.
    Topenform form{session, widget, messages, [] { return std::vector<std::string>{"/"}; }};

  private:
    std::string oldCwd_;
};

TEST_F(FileSelectionWidgetTest, BuildsItsControlsWhereTheFormPutsThem) {
    EXPECT_EQ(widget.windowTitle(), "Select files for processing.");
    EXPECT_EQ(widget.minimumSize(), QSize(591, 393));
    EXPECT_EQ(widget.maximumSize(), QSize(591, 393));
    EXPECT_TRUE(widget.windowFlags() & Qt::WindowStaysOnTopHint);

    // Places are relative to each control's parent, which is why the lists and the first status
    // panel start at or near 0, 0. Button1 and Button2 lie at y 405 and 412, below the window's
    // height of 393, so they are out of sight and serve only through their shortcuts.
    const struct {
        const char* name;
        QRect place;
    } controls[] = {
        {"filelabel", {2, 2, 21, 19}},           {"selectedlabel", {40, 1, 126, 18}},
        {"Button1", {13, 405, 27, 22}},          {"Button2", {77, 412, 34, 21}},
        {"DriveComboBox1", {1, 19, 236, 22}},    {"patternlist", {238, 19, 57, 21}},
        {"acceptbuttn", {296, 0, 145, 41}},      {"cancelbuttn", {444, 0, 145, 41}},
        {"dirpanel", {0, 44, 145, 312}},         {"Panel2", {147, 44, 149, 17}},
        {"filepanel", {147, 64, 149, 292}},      {"Panel1", {360, 44, 229, 17}},
        {"selectedpanel", {360, 64, 229, 292}},  {"addbuttn", {296, 120, 65, 25}},
        {"removebuton", {296, 152, 65, 25}},     {"Button3", {296, 232, 65, 25}},
        {"Button6", {296, 264, 65, 25}},         {"dirscroll", {0, 356, 145, 16}},
        {"filescroll", {148, 356, 148, 16}},     {"selectedscroll", {360, 356, 229, 16}},
        {"openstatusbar", {0, 373, 591, 20}},    {"openstatuspanel1", {0, 0, 190, 20}},
        {"openstatuspanel2", {190, 0, 160, 20}}, {"openstatuspanel3", {350, 0, 200, 20}},
        {"FileListBox1", {0, 0, 149, 292}},      {"selectedlist", {0, 0, 229, 292}},
        {"DirectoryListBox1", {1, 1, 143, 310}},
    };
    for (const auto& c : controls) {
        // Child has already reported a missing control; the check lets the rest of the table go
        // on.
        if (auto* control = Child<QWidget>(c.name)) {
            EXPECT_EQ(control->geometry(), c.place) << c.name;
        }
    }
    const struct {
        const char* name;
        const char* text;
    } captions[] = {{"acceptbuttn", "&OK"}, {"cancelbuttn", "&Cancel"},
                    {"addbuttn", "Add ->"}, {"removebuton", "<- Remove"},
                    {"Button3", "Add All"}, {"Button6", "Remove All"},
                    {"Button1", "&f"},      {"Button2", "&s"}};
    for (const auto& c : captions) EXPECT_EQ(Child<QPushButton>(c.name)->text(), c.text);
    EXPECT_EQ(Child<QLabel>("Panel2")->text(), "Available Files");
    EXPECT_EQ(Child<QLabel>("Panel1")->text(), "Selected Files List");
    // The labels only draw the underlined letter. The keys themselves belong to Button1 and
    // Button2, whose shortcuts are checked next.
    EXPECT_EQ(Child<QLabel>("filelabel")->text(), "<u>F</u>ile");
    EXPECT_EQ(Child<QLabel>("selectedlabel")->text(), "<u>S</u>elected File Management");
    EXPECT_EQ(Child<QPushButton>("Button1")->shortcut(), QKeySequence("Alt+F"));
    EXPECT_EQ(Child<QPushButton>("Button2")->shortcut(), QKeySequence("Alt+S"));
    EXPECT_EQ(Child<QComboBox>("patternlist")->maxVisibleItems(), 25);
    EXPECT_EQ(Child<QComboBox>("DriveComboBox1")->toolTip(),
              "Click on the arrow to show list of drives. ");
    EXPECT_EQ(Child<QListWidget>("selectedlist")->selectionMode(),
              QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(Child<QListWidget>("FileListBox1")->selectionMode(),
              QAbstractItemView::ExtendedSelection);
    // Only the first entry names std::pair; the others take their type from it.
    for (const auto& [name, maximum] :
         {std::pair{"dirscroll", 2000}, {"filescroll", 2000}, {"selectedscroll", 5000}}) {
        auto* bar = Child<QScrollBar>(name);
        EXPECT_EQ(bar->maximum(), maximum) << name;
        EXPECT_EQ(bar->singleStep(), 20) << name;
        EXPECT_EQ(bar->pageStep(), 200) << name;
    }

    auto captionsOf = [](QMenu* menu) {
        std::vector<std::string> texts;
        for (QAction* action : menu->actions()) {
            // Caption and hint are joined into one string, so a single comparison covers both and
            // the order of the items.
            texts.push_back((action->text() + " | " + action->toolTip()).toStdString());
        }
        return texts;
    };
    EXPECT_THAT(captionsOf(widget.menu(desktop::FileSelectionMenu::FilePopupMenu)),
                ElementsAre("&Accept Files and Close | Open the selected files for processing",
                            "&Cancel | Disregard changes to the selected files list"));
    EXPECT_THAT(
        captionsOf(widget.menu(desktop::FileSelectionMenu::selectedPopup)),
        ElementsAre("&Clear List | Removes all entries from selected files list",
                    "Clear &Highlighted | Removes highlighted entries from selected files list",
                    "Clear &Non-Highlighted | Removes non-highlighted entries from selected "
                    "files list",
                    "&Find and highlight encrypted files | Will find all encrypted files in the "
                    "selected files list",
                    "&Dehighlight All | Dehighlights all highlighted entries in the selected "
                    "files list"));
}

TEST_F(FileSelectionWidgetTest, ButtonsListsAndScrollBarsReachThePresenter) {
    const std::string a = root + "/a.txt";
    const std::string b = root + "/b.key";
    // This runs while ShowModal is still waiting, so every click goes through the Topenform and
    // its effect can be read on the next line.
    const auto ran = test::WhenModalShows([&](QWidget*) {
        auto* files = Child<QListWidget>("FileListBox1");
        ASSERT_EQ(files->count(), 2);
        EXPECT_EQ(files->item(0)->text(), "a.txt");
        EXPECT_EQ(Child<QComboBox>("patternlist")->count(), 3);  // *.*, *.txt, *.key

        // Row 1 is b.key, so the selected list must receive that file with its full path.
        files->item(1)->setSelected(true);
        Child<QPushButton>("addbuttn")->click();
        auto* selected = Child<QListWidget>("selectedlist");
        ASSERT_EQ(selected->count(), 1);
        EXPECT_EQ(selected->item(0)->text().toStdString(), b);
        EXPECT_EQ(StatusPanel(1), "1 file(s) selected for processing.");
        EXPECT_EQ(StatusPanel(2), "0 files(s) encrypted.");

        // b.key is in the list already, so adding both files must give two entries and not three.
        Child<QPushButton>("Button3")->click();
        EXPECT_EQ(selected->count(), 2);

        // A left click on an entry shows its size and format.
        QTest::mouseClick(selected->viewport(), Qt::LeftButton, {},
                          selected->visualItemRect(selected->item(0)).center());
        // The 5 bytes are those of "plain" in a.txt; b.key has 3. So a.txt stands first although
        // b.key was added before it.
        EXPECT_EQ(StatusPanel(3), "Filesize 5 NONENCODED");

        // The click above may have changed the highlights, so they are cleared to make sure that
        // only row 0 is removed.
        selected->clearSelection();
        selected->item(0)->setSelected(true);
        Child<QPushButton>("removebuton")->click();
        EXPECT_EQ(session.selectedlist, std::vector<std::string>{b});

        // Choosing a pattern lists only its files.
        auto* patterns = Child<QComboBox>("patternlist");
        // Setting the index from code does not send activated, which Qt keeps for a choice by the
        // user, so the signal is emitted by hand. Index 2 is *.key.
        patterns->setCurrentIndex(2);
        emit patterns->activated(2);
        ASSERT_EQ(files->count(), 1);
        EXPECT_EQ(files->item(0)->text(), "b.key");

        Child<QScrollBar>("dirscroll")->setValue(300);
        // A list slides left by the bar's value and widens by the same amount, so its right edge
        // stays in view: 149 + 100 = 249 for the files and 229 + 40 = 269 for the selection. The
        // folder list goes by its panel's width of 145, which gives 445 at 300.
        EXPECT_EQ(Child<QWidget>("DirectoryListBox1")->geometry(), QRect(-300, 1, 445, 310));
        Child<QScrollBar>("filescroll")->setValue(100);
        EXPECT_EQ(files->geometry(), QRect(-100, 0, 249, 292));
        Child<QScrollBar>("selectedscroll")->setValue(40);
        EXPECT_EQ(selected->geometry(), QRect(-40, 0, 269, 292));

        Child<QPushButton>("Button6")->click();
        EXPECT_EQ(selected->count(), 0);
        Child<QPushButton>("acceptbuttn")->click();
    });
    form.ShowModal();
    ASSERT_TRUE(*ran);
    EXPECT_FALSE(widget.isVisible());
    // OK keeps the list as it stood at that moment, here emptied by Remove All.
    EXPECT_TRUE(session.selectedlist.empty());
    EXPECT_TRUE(messages.shown().empty());
}

// Remove All empties the session's list at once, so Cancel has to bring back the list as it was
// when the window opened.
TEST_F(FileSelectionWidgetTest, AltFOpensTheFileMenuBelowItsLabelAndItsCancelRestores) {
    session.selectedlist = {root + "/a.txt"};
    QPoint menuAt;
    bool labelHighlighted = false;
    const auto ran = test::WhenModalShows([&](QWidget*) {
        Child<QPushButton>("Button6")->click();  // Remove All
        ASSERT_TRUE(session.selectedlist.empty());
        auto* label = Child<QLabel>("filelabel");
        // The watcher is set before the key is pressed, because an open menu may hold the program
        // in its own event loop until an item is picked.
        const auto picked = WhenMenuShows("Cancel1", [&, label](QMenu* menu) {
            menuAt = menu->pos();
            labelHighlighted = label->palette().color(QPalette::Window) ==
                               widget.palette().color(QPalette::Highlight);
        });
        // An access key reaches the active window only: on a busy machine
        // the dialog may not be active yet when it shows.
        widget.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget, 10000));
        // The access key clicks the hidden Button1 a moment later, as a click
        // on a button shows itself.
        QTest::keyClick(&widget, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return *picked; }, 20000));
        // Without the menu nothing would close the window: fail, not hang.
        if (!*picked) widget.close();
        // The label wears the highlight only while its menu is open, so the colour must be back to
        // normal by now.
        EXPECT_NE(label->palette().color(QPalette::Window),
                  widget.palette().color(QPalette::Highlight));
    });
    form.ShowModal();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(labelHighlighted);
    // The label is at 2, 2 and the menu opens 40 pixels below the label's top. The offset counts
    // from the window's outer frame, not from its contents.
    EXPECT_EQ(menuAt, widget.frameGeometry().topLeft() + QPoint(2, 2 + 40));
    EXPECT_THAT(session.selectedlist, ElementsAre(root + "/a.txt"));
    EXPECT_FALSE(widget.isVisible());
}

// A click drops the selected label's menu from the label, which shows the
// highlight meanwhile; a right-click opens the same menu at the pointer and
// leaves the label as it is.
TEST_F(FileSelectionWidgetTest, SelectedLabelMenuDropsFromItOrOpensAtTheRightClick) {
    session.selectedlist = {root + "/a.txt", root + "/b.key"};
    QPoint clickedMenuAt;
    QPoint rightClickedMenuAt;
    bool highlightedOnClick = false;
    // Starts as the opposite of the expected value, so the check at the end fails if the menu
    // never opened to set it.
    bool highlightedOnRightClick = true;
    const QPoint pointer(5, 6);
    const auto ran = test::WhenModalShows([&](QWidget*) {
        auto* label = Child<QLabel>("selectedlabel");
        auto highlighted = [&, label] {
            return label->palette().color(QPalette::Window) ==
                   widget.palette().color(QPalette::Highlight);
        };
        const auto dehighlighted = WhenMenuShows("selmnudehighlight", [&](QMenu* menu) {
            clickedMenuAt = menu->pos();
            highlightedOnClick = highlighted();
        });
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return *dehighlighted; }, 5000));
        // This item takes away highlights only, so both entries must still be in the list.
        EXPECT_EQ(session.selectedlist.size(), 2u);

        const auto cleared = WhenMenuShows("spopupclearlist", [&](QMenu* menu) {
            rightClickedMenuAt = menu->pos();
            highlightedOnRightClick = highlighted();
        });
        // The event carries the point both within the label and on the screen; the menu is
        // expected at the screen point, not below the label.
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, pointer,
                                     label->mapToGlobal(pointer));
        QApplication::sendEvent(label, &rightClick);
        EXPECT_TRUE(QTest::qWaitFor([&] { return *cleared; }, 5000));
        EXPECT_TRUE(session.selectedlist.empty());
        Child<QPushButton>("acceptbuttn")->click();
    });
    form.ShowModal();
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(highlightedOnClick);
    // The label's place is 40, 1, and the menu again drops 40 pixels below its top.
    EXPECT_EQ(clickedMenuAt, widget.frameGeometry().topLeft() + QPoint(40, 1 + 40));
    EXPECT_FALSE(highlightedOnRightClick);
    EXPECT_EQ(rightClickedMenuAt, Child<QLabel>("selectedlabel")->mapToGlobal(pointer));
}

// Escape would close an ordinary Qt dialog, but here it must leave the window open. The close box
// ends it like OK and not like Cancel, so the two files added stay in the session.
TEST_F(FileSelectionWidgetTest, EscapeDoesNothingAndTheCloseBoxKeepsTheChanges) {
    const auto ran = test::WhenModalShows([&](QWidget* modal) {
        Child<QPushButton>("Button3")->click();  // Add All
        QTest::keyClick(modal, Qt::Key_Escape);
        EXPECT_TRUE(modal->isVisible());
        modal->close();
    });
    form.ShowModal();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(session.selectedlist.size(), 2u);
    EXPECT_FALSE(widget.isVisible());
}

// Names that are not UTF-8 show byte for byte, so two that differ in one byte
// still look different.
// Many rows at once: the list is built anew, and the rows that were there keep
// their highlights and the focus; few rows go one by one the same way.
TEST_F(FileSelectionWidgetTest, ManyRowsAtOnceKeepHighlightsAndFocus) {
    // The window is not opened here. The calls that fill and change the list are made directly on
    // it, without the Topenform.
    auto* list = Child<QListWidget>("selectedlist");
    for (const std::size_t added : {std::size_t{3}, std::size_t{100}}) {
        widget.SetSelectedItems({"/m/b", "/m/d", "/m/f"});
        list->item(1)->setSelected(true);
        // NoUpdate moves the focus to /m/f without touching the highlight on /m/d, so the two can
        // be followed separately.
        list->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        // New rows before, between and after the old ones.
        std::vector<std::size_t> rows;
        std::vector<std::string> paths;
        for (std::size_t k = 0; k < added; ++k) {
            // The numbers are places in the finished list, in rising order. With 3 added they are
            // 0, 4 and 5, which leaves 1 to 3 for the old rows; with 100 they are 0 to 49 and 53
            // to 102, which leaves 50 to 52.
            rows.push_back(k < added / 2 ? k : k + 3);
            paths.push_back("/m/new" + std::to_string(k));
        }
        widget.InsertSelectedItems(rows, paths);
        ASSERT_EQ(list->count(), static_cast<int>(added + 3));
        // /m/b follows the first half of the new rows and /m/d comes right after it: row 2 of 6,
        // or row 51 of 103.
        const int d = static_cast<int>(added / 2) + 1;
        EXPECT_EQ(list->item(d)->text(), "/m/d");
        EXPECT_EQ(list->item(static_cast<int>(rows.back()))->text(),
                  QString::fromStdString(paths.back()));
        ASSERT_EQ(list->selectedItems().size(), 1) << added;
        EXPECT_EQ(list->row(list->selectedItems().front()), d);
        // The focus was on /m/f, which still directly follows /m/d.
        EXPECT_EQ(list->currentRow(), d + 1);

        // The same numbers now name places in the list as it stands before the call. Rows that
        // move up during the removal must not shift the ones still to go, or an old row would be
        // lost.
        widget.DeleteSelectedItems(rows);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(2)->text(), "/m/f");
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->row(list->selectedItems().front()), 1);
        EXPECT_EQ(list->currentRow(), 2);
    }
}

// The count of a long selection takes a smaller face instead of being cut,
// and a short one gets the larger face back.
TEST_F(FileSelectionWidgetTest, LongSelectionCountFitsItsPanel) {
    auto* panel = Child<QLabel>("openstatuspanel1");
    // Measures the text in the font the panel has at that moment, so it also holds after the face
    // has changed.
    auto fits = [&] {
        return QFontMetrics(panel->font()).horizontalAdvance(panel->text()) <=
               panel->contentsRect().width();
    };
    widget.SetStatusPanel(0, "1 file(s) selected for processing.");
    EXPECT_TRUE(fits());
    const qreal shortFace = panel->font().pointSizeF();
    widget.SetStatusPanel(0, "10000 file(s) selected for processing.");
    EXPECT_TRUE(fits());
    EXPECT_LT(panel->font().pointSizeF(), shortFace);
    widget.SetStatusPanel(0, "2 file(s) selected for processing.");
    // The face must equal the first one exactly: it is chosen anew for each text and does not keep
    // the size an earlier, longer text needed.
    EXPECT_EQ(panel->font().pointSizeF(), shortFace);
}

TEST_F(FileSelectionWidgetTest, NamesThatAreNotUtf8ShowByteForByte) {
    // A lone \xe9 or \xe8 is not valid UTF-8, and decoding it as such would turn both into the
    // same replacement character. Such names are shown with one Latin-1 character per byte, while
    // the third name is valid and is decoded as UTF-8.
    widget.SetFileItems({"caf\xe9.txt", "caf\xe8.txt", "caf\xc3\xa9.txt"});
    auto* files = Child<QListWidget>("FileListBox1");
    ASSERT_EQ(files->count(), 3);
    EXPECT_EQ(files->item(0)->text(), QString::fromLatin1("caf\xe9.txt"));
    EXPECT_EQ(files->item(1)->text(), QString::fromLatin1("caf\xe8.txt"));
    EXPECT_EQ(files->item(2)->text(), QString::fromUtf8("caf\xc3\xa9.txt"));
}

TEST_F(FileSelectionWidgetTest, DoubleClickingAFolderListsIt) {
    // Made before the window opens, so that the folder is there when the tree is filled.
    ASSERT_EQ(mkdir(dir.File("inner").c_str(), 0700), 0);
    dir.Write("inner/c.txt", "c");
    const auto ran = test::WhenModalShows([&](QWidget*) {
        auto* tree = Child<QTreeWidget>("DirectoryListBox1");
        QTreeWidgetItem* inner = nullptr;
        // The walk covers every level of the tree, since the folder sits below the ones that lead
        // to it.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->text(0) == "inner") inner = *it;
        }
        ASSERT_NE(inner, nullptr);
        // Which clicks activate an item depends on the desktop's style, so the signal is emitted
        // directly instead of sending a double click.
        emit tree->itemActivated(inner, 0);
        auto* files = Child<QListWidget>("FileListBox1");
        ASSERT_EQ(files->count(), 1);
        EXPECT_EQ(files->item(0)->text(), "c.txt");
        EXPECT_EQ(tree->currentItem()->text(0), "inner");
        Child<QPushButton>("acceptbuttn")->click();
    });
    form.ShowModal();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(form.directory(), root + "/inner");
}

// What a file manager's drag offers: local files, perhaps an address that is
// none, and the actions it allows.
struct Drag {
    // A drag event keeps only a pointer to this data, so the Drag must outlive the events made
    // from it.
    QMimeData data;
    Qt::DropActions offered;
    Drag(const QList<QUrl>& urls, Qt::DropActions actions) : offered(actions) {
        data.setUrls(urls);
    }
};

TEST_F(FileSelectionWidgetTest, DroppedFilesAndFoldersAreAddedAsACopyNeverAMove) {
    ASSERT_EQ(mkdir(dir.File("inner").c_str(), 0700), 0);
    dir.Write("inner/c.txt", "c");
    // The folder comes before the file and the web address stands between them, so both the order
    // and the skipping of addresses are put to the test.
    Drag drag({QUrl::fromLocalFile(QString::fromStdString(root + "/inner")),
               QUrl("https://example.org/remote.txt"),
               QUrl::fromLocalFile(QString::fromStdString(root + "/a.txt"))},
              Qt::MoveAction | Qt::CopyAction);
    const QPoint at(400, 150);

    // The three events are sent in the order Qt uses for a real drag: enter, move, drop.
    QDragEnterEvent enter(at, drag.offered, &drag.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // A move is offered too, but after a move the source may delete its files, so the window must
    // answer with a copy each time.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(at, drag.offered, &drag.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, drag.offered, &drag.data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    // The files join the list once the drop is over.
    EXPECT_TRUE(session.selectedlist.empty());
    // The comparison keeps running the event loop until the size is right or the time is up, which
    // gives the delayed adding its chance.
    QTRY_COMPARE(session.selectedlist.size(), std::size_t{2});
    // The folder is replaced by the file inside it, and the web address adds nothing. a.txt stands
    // first although the folder was dropped before it.
    EXPECT_THAT(session.selectedlist, ElementsAre(root + "/a.txt", root + "/inner/c.txt"));
    auto* selected = Child<QListWidget>("selectedlist");
    ASSERT_EQ(selected->count(), 2);
    EXPECT_EQ(selected->item(1)->text(), QString::fromStdString(root + "/inner/c.txt"));
    EXPECT_EQ(StatusPanel(1), "2 file(s) selected for processing.");
}

TEST_F(FileSelectionWidgetTest, ADroppedNameThatIsNotUtf8ArrivesByteForByte) {
    const std::string latin1 = root + "/caf\xe9.txt";
    dir.Write("caf\xe9.txt", "latin-1 name");
    // As a file manager writes it: the name's bytes percent-encoded.
    QMimeData data;
    // The line is built from bytes because QString would not keep the lone \xe9 as it is. Encoding
    // turns it into %E9 and leaves the slashes alone, and the line ends in CR LF as this format
    // asks.
    data.setData("text/uri-list",
                 "file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/") + "\r\n");
    QDragEnterEvent enter(QPoint(400, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(400, 150), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    QTRY_COMPARE(session.selectedlist.size(), std::size_t{1});
    EXPECT_EQ(session.selectedlist[0], latin1);
}

TEST_F(FileSelectionWidgetTest, ADragOfNothingLocalOrOnlyToMoveIsRefusedAndALinkIsTaken) {
    const QUrl local = QUrl::fromLocalFile(QString::fromStdString(root + "/a.txt"));
    // Each row has one reason for refusal: no local file, a local name that leads to nothing, or a
    // good file offered only as a move.
    const struct {
        const char* name;
        QList<QUrl> urls;
        Qt::DropActions offered;
    } rows[] = {
        {"remote only", {QUrl("https://example.org/a.txt")}, Qt::CopyAction},
        {"missing file",
         {QUrl::fromLocalFile(QString::fromStdString(root + "/gone"))},
         Qt::CopyAction},
        {"move only", {local}, Qt::MoveAction},
    };
    for (const auto& row : rows) {
        Drag drag(row.urls, row.offered);
        QDragEnterEvent enter(QPoint(400, 150), drag.offered, &drag.data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&widget, &enter);
        EXPECT_FALSE(enter.isAccepted()) << row.name;
        // Qt would not deliver a drop after a refused enter. It is sent anyway to show that the
        // drop is judged by itself.
        QDropEvent drop(QPointF(400, 150), drag.offered, &drag.data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&widget, &drop);
        EXPECT_FALSE(drop.isAccepted()) << row.name;
    }
    // An accepted drop adds its files only later, so waiting events must run before an empty list
    // proves anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(session.selectedlist.empty());

    // Offered a move or a link, the window takes the link.
    Drag drag({local}, Qt::MoveAction | Qt::LinkAction);
    QDragEnterEvent enter(QPoint(400, 150), drag.offered, &drag.data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // With no copy on offer the link is taken, since it too leaves the source file where it is.
    EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
}

}  // namespace
}  // namespace tw::gui
