// The administrator entry dialog's window: built as designed, and every way of
// ending it reaching the TAdpasswordbox.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "gui/admin_dialog_widget.h"
#include "settings/admin_password_box.h"
#include "settings/admin_record.h"
#include "tests/gui/modal_dialogs.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/temp_dir.h"

namespace tw::gui {
namespace {

// Joins the real window and the real password box, with a fake for message boxes and the record in
// a temporary folder. The password box is declared last because it is built from the three members
// before it.
class AdminDialogWidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The two need each other: the box was given the window when it was built, and the window
        // learns of the box here.
        widget.Attach(box);
        box.CreateRecord();  // the initial password
    }
    template <typename T>
    T* Child(QWidget* in, const char* name) {
        // The search goes through all levels below the widget, and both type and object name must
        // match. ASSERT_NE cannot stand in a function that returns a value, so a missing control
        // is reported and null handed back.
        T* child = in->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Runs the start-up check while the user does what act says.
    bool CheckWhile(std::function<void(QWidget*)> act) {
        // The action must be in place before CheckAdministrator, which holds this call until the
        // window has ended.
        const auto ran = test::WhenModalShows(std::move(act));
        const bool passed = box.CheckAdministrator();
        EXPECT_TRUE(*ran);
        return passed;
    }

    test::TempDir dir;
    test::FakeMessageBoxes boxes;
    AdminDialogWidget widget;
    TAdpasswordbox box{widget, boxes, dir.File("tarnwadm.rec")};
};

TEST_F(AdminDialogWidgetTest, BuildsItsControlsAsDesigned) {
    EXPECT_EQ(widget.windowTitle(), "Administrator Entry");
    EXPECT_EQ(widget.minimumSize(), QSize(233, 84));
    EXPECT_EQ(widget.maximumSize(), QSize(233, 84));
    EXPECT_EQ(Child<QLabel>(&widget, "promptlabel")->text(), "Enter your administrator password:");
    auto* field = Child<QLineEdit>(&widget, "Passwordtext");
    EXPECT_EQ(field->width(), 217);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    auto* ok = Child<QPushButton>(&widget, "OKBtn");
    auto* cancel = Child<QPushButton>(&widget, "CancelBtn");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_LT(ok->x(), cancel->x());
}

TEST_F(AdminDialogWidgetTest, EveryPromptFitsAboveTheField) {
    auto* label = Child<QLabel>(&widget, "promptlabel");
    for (const char* prompt :
         {TAdpasswordbox::kEntryPrompt, TAdpasswordbox::kNewPrompt, TAdpasswordbox::kConfirmPrompt,
          TAdpasswordbox::kOldPrompt, TAdpasswordbox::kNewCarefullyPrompt}) {
        widget.SetPrompt(prompt);
        EXPECT_EQ(label->text(), prompt);
        // The five prompts share one label, so the widest of them decides; 217 is the width of the
        // field.
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), 217) << prompt;
    }
}

TEST_F(AdminDialogWidgetTest, TypingAndEnterPassTheCheck) {
    EXPECT_TRUE(CheckWhile([&](QWidget* modal) {
        EXPECT_EQ(modal, &widget);
        auto* field = Child<QLineEdit>(modal, "Passwordtext");
        EXPECT_EQ(field->text(), "");
        QTest::keyClicks(field, "pelto");
        QTest::keyClick(field, Qt::Key_Return);
    }));
    // The window outlives the check, so the typed password must have been cleared from its field.
    EXPECT_EQ(Child<QLineEdit>(&widget, "Passwordtext")->text(), "");
}

TEST_F(AdminDialogWidgetTest, OkWithTheRightPasswordPasses) {
    EXPECT_TRUE(CheckWhile([&](QWidget* modal) {
        QTest::keyClicks(Child<QLineEdit>(modal, "Passwordtext"), "pelto");
        Child<QPushButton>(modal, "OKBtn")->click();
    }));
}

TEST_F(AdminDialogWidgetTest, CancelEscapeAndTheCloseBoxEndTheCheck) {
    // The last two type the right password first, so their refusal can come only from the way the
    // window is ended, not from an empty field.
    const std::function<void(QWidget*)> endings[] = {
        [&](QWidget* modal) { Child<QPushButton>(modal, "CancelBtn")->click(); },
        [&](QWidget* modal) {
            QTest::keyClicks(Child<QLineEdit>(modal, "Passwordtext"), "pelto");
            QTest::keyClick(modal, Qt::Key_Escape);
        },
        [&](QWidget* modal) {
            QTest::keyClicks(Child<QLineEdit>(modal, "Passwordtext"), "pelto");
            modal->close();
        },
    };
    // All endings run on the same window and box, so each must also leave them fit to be opened
    // again.
    for (const auto& end : endings) EXPECT_FALSE(CheckWhile(end));
}

}  // namespace
}  // namespace tw::gui
