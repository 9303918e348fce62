// The about box: built as designed, showing the figures it is given, made
// anew at each opening and gone when it closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui/about_box_widget.h"
#include "tests/gui/modal_dialogs.h"
#include "ui/about_box.h"

namespace tw::gui {
namespace {

TEST(AboutBoxWidget, BuildsItsControlsWhereTheFormPutsThem) {
    AboutBoxWidget box;
    EXPECT_EQ(box.windowTitle(), "About Tarnwheel");
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(box.minimumSize(), QSize(357, 243));
    EXPECT_EQ(box.maximumSize(), QSize(357, 243));
    const struct {
        const char* name;
        QPoint place;
        const char* text;
    } labels[] = {
        {"Label1", {81, 22}, "Tarnwheel v1.51 for Linux"},
        {"Label3", {81, 145}, "Physical Memory Available to Linux:"},
        {"PhysMem", {275, 145}, ""},
        {"Label4", {81, 167}, "Memory in Use:"},
        {"FreeRes", {276, 167}, ""},
    };
    for (const auto& l : labels) {
        auto* label = box.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->pos(), l.place) << l.name;
        EXPECT_EQ(label->text(), l.text) << l.name;
    }
    // The caption ends before its figure starts.
    auto* caption = box.findChild<QLabel*>("Label3");
    // 275 is where PhysMem starts in the table above, so a caption starting at 81 may be at most
    // 193 pixels wide.
    EXPECT_LT(caption->x() + caption->width(), 275);
    auto* icon = box.findChild<QLabel*>("ProgramIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry(), QRect(8, 12, 65, 65));
    EXPECT_FALSE(icon->pixmap().isNull());
    auto* ok = box.findChild<QPushButton*>("OKButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(269, 210, 75, 25));
    EXPECT_TRUE(ok->isDefault());
}

// Opens the box twice through one factory, ended by OK the first time and by Escape the second.
TEST(AboutBoxWidget, HelpAboutShowsFreshFiguresAndOkOrEscapeCloseIt) {
    QWidget owner;
    QtAboutBoxFactory factory(&owner);
    int reads = 0;
    const MemoryStatusReader read = [&] {
        ++reads;
        // The amount is in bytes and is shown in KB, its digits grouped by the separator given to
        // HelpAbout. The count of reads goes into the percentage, so 41 and then 42 prove that the
        // figures were read again for the second box.
        return MemoryStatus{16309524ull * 1024, 40 + reads};
    };
    std::vector<QString> seen;
    for (const bool useEscape : {false, true}) {
        // Set up before HelpAbout, which does not come back until the box has closed. The flag
        // shows afterwards that a box appeared at all.
        const auto ran = test::WhenModalShows([&](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), "About Tarnwheel");
            // The texts are copied out here because the labels go away with the box.
            seen.push_back(modal->findChild<QLabel*>("PhysMem")->text() + " / " +
                           modal->findChild<QLabel*>("FreeRes")->text());
            if (useEscape) {
                QTest::keyClick(modal, Qt::Key_Escape);
            } else {
                modal->findChild<QPushButton*>("OKButton")->click();
            }
        });
        HelpAbout(factory, read, ",");
        EXPECT_TRUE(*ran);
        // A closed box left behind as a child of the owner would pile up with each opening.
        EXPECT_TRUE(owner.findChildren<AboutBoxWidget*>().isEmpty());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre("16,309,524 KB / 41 %", "16,309,524 KB / 42 %"));
}

}  // namespace
}  // namespace tw::gui
