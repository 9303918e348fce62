// The options window's view: built as designed, every item, page and button
// reaching the TOptionsForm, and the click actions reaching the real main
// window through its frame.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <memory>

#include "gui/help_viewer.h"
#include "gui/main_window.h"
#include "gui/main_window_frame.h"
#include "gui/options_window.h"
#include "gui/plain_text_editor.h"
#include "gui/qt_clipboard.h"
#include "gui/qt_editor.h"
#include "gui/qt_printer.h"
#include "gui/qt_save_dialog.h"
#include "settings/options_form.h"
#include "tests/gui/main_window_harness.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/scripted_administrator_check.h"
#include "tests/support/scripted_file_selection.h"
#include "tests/support/scripted_password_request.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"

namespace tw::gui {
namespace {

using G = desktop::OptionGroup;

// Drives a real options window and a real main window together, with a TOptionsForm between them.
// Clicks on the view reach the form, which writes to the session, to the settings file at
// settingsPath, or through the frame to the main window. The tests then read those places back.
// The harness base is constructed before the members, so view and frame can take its window in
// their initialisers. SetUp must build the form before attaching it to the view, since each needs
// the other.
class OptionsWindowTest : public ::testing::Test, protected test::MainWindowHarness {
  protected:
    OptionsWindowTest() : MainWindowHarness("/nonexistent/Tarnwhel.hlp") {}
    void SetUp() override {
        form = std::make_unique<TOptionsForm>(session, OptionsFormDesktop{view, frame, boxes},
                                              presenter, check, settingsPath);
        view.Attach(*form);
        window.PlaceAsDesigned();
        window.show();
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Finds the button by object name, the group's design name followed by "Item" and the index,
    // so item 2 of a group named X is "XItem2". EXPECT is used because ASSERT cannot stand in a
    // function that returns a value; a null result is reported and still returned.
    QRadioButton* Item(G group, int item) {
        const char* name = DesignOf(group).name;
        auto* button = view.findChild<QRadioButton*>(QString("%1Item%2").arg(name).arg(item));
        EXPECT_NE(button, nullptr) << name << " item " << item;
        return button;
    }
    // The user clicks an item, on its page.
    void Click(G group, int item) {
        view.pageControl()->setCurrentIndex(DesignOf(group).page);
        Item(group, item)->click();
    }
    void ShowOptions() {
        view.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Asks every button in the group instead of trusting ItemIndex, so the result can expose no
    // selection or several at once, which a single index could not.
    std::vector<int> Checked(G group) {
        std::vector<int> checked;
        for (QAbstractButton* b : view.buttons(group)->buttons()) {
            if (b->isChecked()) checked.push_back(view.buttons(group)->id(b));
        }
        return checked;
    }

    test::TempDir dir;
    // The tarnwheel folder is not created here, so a successful store has to create it. The path
    // comes from dir, which must stay declared above it.
    std::string settingsPath = dir.File("tarnwheel/tarnwhl2.ini");
    OptionsWindow view{&window};
    QtMainWindowFrame frame{window};
    test::ScriptedAdministratorCheck check;
    // Declared last so that it is destroyed first, while the view, frame and check it was given
    // still exist.
    std::unique_ptr<TOptionsForm> form;
};

TEST_F(OptionsWindowTest, BuildsItsPagesGroupsAndButtonsAsDesigned) {
    ShowOptions();
    // The title is the one page 0 gives, although page 2 is current below: the title follows page
    // changes, not the page first shown.
    EXPECT_EQ(view.windowTitle(), "Encryption Options");
    EXPECT_EQ(view.minimumSize(), QSize(231, 365));
    EXPECT_EQ(view.maximumSize(), QSize(231, 365));
    EXPECT_TRUE(view.windowFlags() & Qt::Tool);
    EXPECT_TRUE(view.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(view.isModal());

    QTabWidget* pages = view.pageControl();
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentIndex(), 2);
    const char* tabs[] = {"&Encryption", "&Processing", "&Interface"};
    const char* buttons[][2] = {{"options1", "&O.K."}, {"options2", "&OK"}, {"options3", "&O.K."}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->tabText(i), tabs[i]);
        EXPECT_EQ(pages->widget(i)->objectName(), QString("TabSheet%1").arg(i + 1));
        auto* button = pages->widget(i)->findChild<QPushButton*>(buttons[i][0]);
        ASSERT_NE(button, nullptr) << buttons[i][0];
        EXPECT_EQ(button->text(), buttons[i][1]);
    }
    // The three tabs fit side by side.
    int tabWidths = 0;
    for (int i = 0; i < 3; ++i) tabWidths += pages->tabBar()->tabRect(i).width();
    EXPECT_LE(tabWidths, 231);

    // Each group on its page, in order from the top, its items fully shown.
    std::vector<int> lastTop(3, -1);
    for (const OptionGroupDesign& design : OptionGroupDesigns()) {
        SCOPED_TRACE(design.name);
        pages->setCurrentIndex(design.page);
        // Lets pending layout and show events of the newly chosen page run before positions and
        // widths are measured.
        QApplication::processEvents();
        auto* box = pages->widget(design.page)->findChild<QGroupBox*>(design.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), design.caption);
        // Tops are compared within one page only. The start value of -1 lets a first box at 0
        // pass; the next box on that page must then lie below 0, so the design list has to run
        // from top to bottom.
        EXPECT_GT(box->y(), lastTop[std::size_t(design.page)]);
        lastTop[std::size_t(design.page)] = box->y();
        for (std::size_t i = 0; i < design.items.size(); ++i) {
            QRadioButton* item = Item(design.group, int(i));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), design.items[i]);
            EXPECT_EQ(item->isChecked(), int(i) == design.initialItem);
            // A button narrower than its size hint would cut off its caption.
            EXPECT_LE(item->sizeHint().width(), item->width()) << design.items[i];
        }
    }
}

TEST_F(OptionsWindowTest, ANewlyPickedItemRunsItsActionAndTheSelectedOneNothing) {
    ShowOptions();
    Click(G::RadioGroup1, 0);
    EXPECT_EQ(session.settings.engine, 1);
    // 9 is a marker. Item 0 stores 1, so if the second click ran the action again, the marker
    // would be overwritten.
    session.settings.engine = 9;
    Click(G::RadioGroup1, 0);
    EXPECT_EQ(session.settings.engine, 9);

    Click(G::RadioGroup2, 1);
    EXPECT_TRUE(session.context.chained);
    EXPECT_EQ(Checked(G::RadioGroup2), std::vector<int>{1});
}

TEST_F(OptionsWindowTest, SelectingFromCodeRunsNoHandlerAndMinusOneSelectsNone) {
    view.SetItemIndex(G::RadioGroup1, 2);
    EXPECT_EQ(view.ItemIndex(G::RadioGroup1), 2);
    EXPECT_EQ(session.settings.engine, 2);
    // Qt refuses to uncheck the selected button of an exclusive group, so clearing needs
    // exclusivity lifted for a moment, and the clicks below prove it was restored.
    view.SetItemIndex(G::RadioGroup1, -1);
    EXPECT_EQ(view.ItemIndex(G::RadioGroup1), -1);
    EXPECT_TRUE(Checked(G::RadioGroup1).empty());
    // The group is still exclusive afterwards.
    Click(G::RadioGroup1, 0);
    Click(G::RadioGroup1, 1);
    // Without exclusivity both clicked items would stay checked and this would be {0, 1}.
    EXPECT_EQ(Checked(G::RadioGroup1), std::vector<int>{1});
}

TEST_F(OptionsWindowTest, EachPageNamesTheWindow) {
    view.pageControl()->setCurrentIndex(1);
    EXPECT_EQ(view.windowTitle(), "Processing Options");
    // The order 1, 0, 2 makes the later calls real page changes; choosing the page already current
    // sends no change signal and would leave the title untested.
    view.pageControl()->setCurrentIndex(0);
    EXPECT_EQ(view.windowTitle(), "Encryption Options");
    view.pageControl()->setCurrentIndex(2);
    EXPECT_EQ(view.windowTitle(), "Interface Options");
}

TEST_F(OptionsWindowTest, AlwaysVisibleMakesTheMainWindowTopmostInPlace) {
    ShowOptions();
    // Changing window flags makes Qt hide the window and may move it, so position and visibility
    // are checked after the click, for the options window too.
    const QRect before = window.geometry();
    Click(G::RadioGroup4, 0);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(Checked(G::RadioGroup4), std::vector<int>{0});
    Click(G::RadioGroup4, 1);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Checked(G::RadioGroup4), std::vector<int>{1});
}

TEST_F(OptionsWindowTest, MenuOnlyLeavesTheMenuBarAndShowEditorBringsAllBack) {
    ShowOptions();
    Click(G::RadioGroup5, 0);
    EXPECT_EQ(window.height(), window.menuBar()->height());
    EXPECT_FALSE(window.statusBar()->isVisible());
    EXPECT_FALSE(window.editor()->isVisible());
    // Groups 5 and 6 are kept in step: hiding through one moves the other to item 1, and showing
    // the editor below moves group 5 to item 1 in turn.
    EXPECT_EQ(Checked(G::RadioGroup6), std::vector<int>{1});

    Click(G::RadioGroup6, 0);
    EXPECT_TRUE(window.editor()->isVisible());
    EXPECT_TRUE(window.statusBar()->isVisible());
    EXPECT_EQ(window.frameGeometry().width(), 600);
    EXPECT_EQ(window.frameGeometry().height(), 480);
    EXPECT_EQ(Checked(G::RadioGroup5), std::vector<int>{1});

    Click(G::RadioGroup6, 1);
    EXPECT_FALSE(window.editor()->isVisible());
    // Hiding the editor through group 6 gives a height of 100 with the window frame included,
    // unlike the menu-only state above, whose height is the menu bar's alone.
    EXPECT_EQ(window.frameGeometry().height(), 100);
}

TEST_F(OptionsWindowTest, EveryClosingStoresTheRecord) {
    for (const char* name : {"options1", "options2", "options3", ""}) {
        SCOPED_TRACE(name);
        // Starts each round without a file, so a record left by the previous way of closing cannot
        // satisfy the size check.
        std::filesystem::remove_all(dir.File("tarnwheel"));
        view.Show();
        ASSERT_TRUE(view.isVisible());
        if (*name) {
            view.findChild<QPushButton*>(name)->click();
        } else {
            view.close();  // the close box
        }
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(test::ReadAll(settingsPath).size(), 9u);
    }
}

TEST_F(OptionsWindowTest, AFailedWriteKeepsTheWindowOpen) {
    // A plain file takes the folder's name, so the folder cannot be created and the store fails.
    test::WriteAll(dir.File("tarnwheel"), "a file where the folder would be");
    view.Show();
    view.findChild<QPushButton*>("options3")->click();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(OptionsWindowTest, ClosingTheMainWindowStoresNothing) {
    ShowOptions();
    // Changes an option first, so there is something unsaved. The file must still be missing at
    // the end, which also shows that a click alone writes nothing.
    Click(G::RadioGroup3, 1);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(test::Exists(settingsPath));
}

}  // namespace
}  // namespace tw::gui
