// Message boxes: the kind's icon, the button set, the application title, and
// what each way of closing the box answers.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <ostream>

#include "gui/qt_message_boxes.h"
#include "tests/gui/modal_dialogs.h"

namespace tw::gui {
namespace {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;

struct BoxRow {
    const char* name;
    MessageKind kind;
    MessageButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons shown;
    // QMessageBox::NoButton: close the box with Escape instead of pressing one.
    QMessageBox::StandardButton press;
    MessageAnswer answer;
};
// Test names show the row, not its bytes.
void PrintTo(const BoxRow& row, std::ostream* os) {
    *os << row.name;
}

class QtMessageBoxesTest : public ::testing::TestWithParam<BoxRow> {};

TEST_P(QtMessageBoxesTest, ShowsItsKindAndButtonsAndAnswersWhatWasPressed) {
    const BoxRow& row = GetParam();
    QtMessageBoxes boxes("Tarnwheel v1.51");
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons shown;
    auto ran = test::WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        shown = box->standardButtons();
        if (row.press == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(row.press)->click();
        }
    });
    // Plain text, and a file name that is not UTF-8 shown byte for byte.
    const MessageAnswer answer =
        boxes.ShowMessage(row.kind, "Some <b>text</b> in caf\xe9.", row.buttons);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(title, "Tarnwheel v1.51");
    EXPECT_EQ(text, QString::fromLatin1("Some <b>text</b> in caf\xe9."));
    EXPECT_EQ(icon, row.icon);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(answer, row.answer);
}

using B = QMessageBox;
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBoxesTest,
    ::testing::Values(
        BoxRow{"InformationOk", MessageKind::Information, MessageButtons::Ok, B::Information, B::Ok,
               B::Ok, MessageAnswer::Ok},
        BoxRow{"InformationEscapeIsOk", MessageKind::Information, MessageButtons::Ok,
               B::Information, B::Ok, B::NoButton, MessageAnswer::Ok},
        BoxRow{"WarningOk", MessageKind::Warning, MessageButtons::OkCancel, B::Warning,
               B::Ok | B::Cancel, B::Ok, MessageAnswer::Ok},
        BoxRow{"WarningEscapeIsCancel", MessageKind::Warning, MessageButtons::OkCancel, B::Warning,
               B::Ok | B::Cancel, B::NoButton, MessageAnswer::Cancel},
        BoxRow{"ErrorOk", MessageKind::Error, MessageButtons::Ok, B::Critical, B::Ok, B::Ok,
               MessageAnswer::Ok},
        BoxRow{"ConfirmationYes", MessageKind::Confirmation, MessageButtons::YesNo, B::Question,
               B::Yes | B::No, B::Yes, MessageAnswer::Yes},
        BoxRow{"ConfirmationEscapeIsNo", MessageKind::Confirmation, MessageButtons::YesNo,
               B::Question, B::Yes | B::No, B::NoButton, MessageAnswer::No},
        BoxRow{"ThreeButtonsNo", MessageKind::Confirmation, MessageButtons::YesNoCancel,
               B::Question, B::Yes | B::No | B::Cancel, B::No, MessageAnswer::No},
        BoxRow{"ThreeButtonsEscapeIsCancel", MessageKind::Confirmation, MessageButtons::YesNoCancel,
               B::Question, B::Yes | B::No | B::Cancel, B::NoButton, MessageAnswer::Cancel}),
    [](const auto& row) { return std::string(row.param.name); });

// The password dialog stays on top of the main window; a box it asks for must
// open over it, not behind it under the main window.
TEST(QtMessageBoxesOwner, ABoxAskedForDuringAModalDialogBelongsToThatDialog) {
    QWidget mainWindow;
    QDialog dialog(&mainWindow);
    QtMessageBoxes boxes("Tarnwheel v1.51", &mainWindow);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        const auto answered = test::WhenModalShows([&](QWidget* box) {
            owner = box->parentWidget();
            box->close();
        });
        boxes.ShowMessage(MessageKind::Warning, "Password NOT confirmed.", MessageButtons::Ok);
        EXPECT_TRUE(*answered);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(owner, &dialog);
}

}  // namespace
}  // namespace tw::gui
