// The password dialog's window: built as designed, its controls reaching the
// Tpasswordbox, and its modal run surviving the Import button's hide and show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/password_dialog_widget.h"
#include "gui/qt_key_file_chooser.h"
#include "tests/gui/modal_dialogs.h"
#include "tests/support/fake_key_file_chooser.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/temp_dir.h"
#include "text/password_dialog.h"

namespace tw::gui {
namespace {

using testing::ElementsAre;

// Types text key by key, whatever its characters (QTest::keyClicks knows Latin only).
void Type(QWidget* field, const QString& text) {
    // The field inserts the text carried by the event, so the key code does not matter. The loop
    // goes by UTF-16 units, one event each.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs the real dialog logic, Tpasswordbox, on the real widget, while the file chooser and message
// boxes are fakes that need no user. The box is built on the widget and SetUp attaches it back, so
// input on the controls reaches the box and its results land in session.
class PasswordDialogWidgetTest : public testing::Test {
  protected:
    void SetUp() override { widget.Attach(box); }

    template <typename T>
    T* Child(const char* name) {
        // A missing control is recorded as a failure without ending the test, and null is
        // returned.
        T* child = widget.findChild<T*>(name);
        if (!child) ADD_FAILURE() << "no control " << name;
        return child;
    }

    Session session;
    test::FakeKeyFileChooser chooser;
    test::FakeMessageBoxes messages;
    PasswordDialogWidget widget;
    // Declared last because it is built from the members above, which must be constructed before
    // it and outlive it.
    Tpasswordbox box{session, widget, chooser, messages};
};

TEST_F(PasswordDialogWidgetTest, BuildsItsControlsWhereTheFormPutsThem) {
    EXPECT_EQ(widget.windowTitle(), "Password Dialog");
    EXPECT_EQ(widget.minimumSize(), QSize(335, 168));
    EXPECT_EQ(widget.maximumSize(), QSize(335, 168));
    EXPECT_TRUE(widget.windowFlags() & Qt::WindowStaysOnTopHint);

    const struct {
        const char* name;
        QRect place;
        const char* text;
    } controls[] = {
        {"Passwordtext", QRect(0, 21, 333, 22), ""},
        {"confirmtext", QRect(0, 65, 333, 22), ""},
        {"OKBtn", QRect(8, 93, 75, 25), "OK"},
        {"importbuttn", QRect(86, 93, 69, 25), "&Import"},
        {"CancelBtn", QRect(157, 93, 72, 25), "Cancel"},
        {"maskpasswordcheck", QRect(234, 96, 97, 17), "&Mask Password"},
        {"passwordlabel", QRect(0, 123, 335, 45), nullptr},
    };
    for (const auto& c : controls) {
        auto* control = Child<QWidget>(c.name);
        if (!control) continue;
        EXPECT_EQ(control->geometry(), c.place) << c.name;
        // Only buttons have their text compared; the line edits and the label in the table are
        // checked for place alone.
        if (auto* button = qobject_cast<QAbstractButton*>(control); button && c.text) {
            EXPECT_EQ(button->text(), c.text) << c.name;
        }
    }
    EXPECT_EQ(Child<QLabel>("Label1")->text(), "Enter password in this field.");
    EXPECT_EQ(Child<QLabel>("Label1")->pos(), QPoint(6, 5));
    EXPECT_EQ(Child<QLabel>("Label2")->text(), "Confirm Password by typing it below.");
    EXPECT_EQ(Child<QLabel>("Label2")->pos(), QPoint(6, 48));
    EXPECT_TRUE(Child<QLabel>("passwordlabel")->wordWrap());

    // Ticked at the start, so both fields mask.
    EXPECT_TRUE(Child<QCheckBox>("maskpasswordcheck")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("Passwordtext")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QLineEdit>("confirmtext")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QTimer>("Timer1")->interval(), 500);
    // The timer already runs before the dialog is shown, which the blinking test relies on.
    EXPECT_TRUE(Child<QTimer>("Timer1")->isActive());
}

TEST_F(PasswordDialogWidgetTest, TypingWithEnterEndsAsOkWithTheUtf8Bytes) {
    auto* password = Child<QLineEdit>("Passwordtext");
    auto* confirm = Child<QLineEdit>("confirmtext");
    auto* ok = Child<QPushButton>("OKBtn");
    QWidget* focusAfterFirstEnter = nullptr;
    QWidget* focusAfterSecondEnter = nullptr;
    // Must be armed before ShowModal, which does not return until the dialog ends. The action then
    // runs inside that call, so the locals it captures by reference are still alive.
    const auto ran = test::WhenModalShows([&](QWidget*) {
        Type(password, QString::fromUtf8("p\xC3\xA4ss"));
        QTest::keyClick(password, Qt::Key_Return);
        // Focus is noted while the dialog is open, since closing it moves the focus away. Enter
        // goes from password to confirm, then to OK, where the third Enter accepts.
        focusAfterFirstEnter = QApplication::focusWidget();
        Type(confirm, QString::fromUtf8("p\xC3\xA4ss"));
        QTest::keyClick(confirm, Qt::Key_Return);
        focusAfterSecondEnter = QApplication::focusWidget();
        QTest::keyClick(ok, Qt::Key_Return);
    });
    box.ShowModal();
    ASSERT_TRUE(*ran);
    EXPECT_EQ(focusAfterFirstEnter, confirm);
    EXPECT_EQ(focusAfterSecondEnter, ok);
    // Four typed characters become five bytes, because the second one takes two bytes in UTF-8.
    EXPECT_EQ(session.context.password, "p\xC3\xA4ss");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_FALSE(widget.isVisible());
    EXPECT_TRUE(password->text().isEmpty());  // nothing typed stays behind
}

TEST_F(PasswordDialogWidgetTest, ImportHidesTheDialogAndItStaysModalUntilOk) {
    chooser.QueueAnswer("/keys/a.key");
    // Starts as true so that the test also fails if the chooser is never opened and the callback
    // never runs.
    bool visibleWhileChoosing = true;
    chooser.whileOpen = [&] { visibleWhileChoosing = widget.isVisible(); };
    std::shared_ptr<bool> okPressed;
    const auto ran = test::WhenModalShows([&](QWidget*) {
        Child<QLineEdit>("Passwordtext")->setText("mask");
        Child<QLineEdit>("confirmtext")->setText("mask");
        Child<QPushButton>("importbuttn")->click();
        // Only a dialog that is modal again lets the user press OK now.
        okPressed = test::WhenModalShows([&](QWidget*) { Child<QPushButton>("OKBtn")->click(); });
    });
    box.ShowModal();
    ASSERT_TRUE(*ran);
    // okPressed stays empty until the first action gets past the import click, so the pointer is
    // tested before the flag it holds.
    ASSERT_TRUE(okPressed && *okPressed);
    EXPECT_FALSE(visibleWhileChoosing);
    EXPECT_TRUE(session.context.useKeyFile);
    EXPECT_EQ(session.context.keyFilePath, "/keys/a.key");
    // With a key file, the text typed in the password fields is stored as the mask.
    EXPECT_EQ(session.context.keyMask, "mask");
    // The label shows the path in capitals, while the session above keeps it as chosen.
    EXPECT_TRUE(Child<QLabel>("passwordlabel")
                    ->text()
                    .startsWith("Key will be imported from /KEYS/A.KEY."));
}

TEST_F(PasswordDialogWidgetTest, EscapeAndTheCloseBoxCancel) {
    for (const bool useEscape : {true, false}) {
        // Both values are set afresh each round, so the checks below see a cancel that clears them
        // and not the result of the round before. The second round also runs the same dialog again
        // after a cancel.
        session.context.password = "before";
        session.context.useKeyFile = true;
        const auto ran = test::WhenModalShows([&](QWidget* modal) {
            if (useEscape) {
                QTest::keyClick(modal, Qt::Key_Escape);
            } else {
                modal->close();
            }
        });
        box.ShowModal();
        ASSERT_TRUE(*ran);
        EXPECT_EQ(session.context.password, "") << (useEscape ? "Escape" : "close box");
        EXPECT_FALSE(session.context.useKeyFile);
        EXPECT_FALSE(widget.isVisible());
    }
}

TEST_F(PasswordDialogWidgetTest, MaskBoxSwitchesOnlyThePasswordField) {
    auto* mask = Child<QCheckBox>("maskpasswordcheck");
    mask->click();
    EXPECT_EQ(Child<QLineEdit>("Passwordtext")->echoMode(), QLineEdit::Normal);
    // The confirm field stays masked even while the password is readable.
    EXPECT_EQ(Child<QLineEdit>("confirmtext")->echoMode(), QLineEdit::Password);
    mask->click();
    EXPECT_EQ(Child<QLineEdit>("Passwordtext")->echoMode(), QLineEdit::Password);
}

TEST_F(PasswordDialogWidgetTest, PromptBlinksOnTheTimer) {
    widget.SetPromptColor(Tpasswordbox::kBlack);
    QTest::qWait(1200);  // two or three ticks of 500 ms
    const auto first = widget.PromptColor();
    EXPECT_TRUE(first == Tpasswordbox::kBlack || first == Tpasswordbox::kAqua);
    // With ticks near 500, 1000 and 1500 ms, the reads at about 1200 and 1700 ms have one tick
    // between them, so the colours must differ whichever came first.
    QTest::qWait(500);
    EXPECT_NE(widget.PromptColor(), first);
}

TEST(QtKeyFileChooser, OffersTheThreeFiltersAndReturnsTheChosenPath) {
    // Each filter is turned into Qt's form, a name followed by its pattern in brackets, in the
    // order given.
    EXPECT_THAT(QtKeyFileChooser::NameFilters(Tpasswordbox::KeyFileFilters()),
                ElementsAre("Key (*.key)", "All (*)", "Text (*.txt)"));

    test::TempDir dir;
    const std::string key = dir.Write("secret.key", "key bytes");
    QString title;
    QStringList filters;
    const auto ran = test::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->selectFile(QString::fromStdString(key));
        // accept is protected in QFileDialog, so it is called by name through the meta-object, as
        // the dialog's own Open button would end it.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtKeyFileChooser chooser;
    const auto chosen =
        chooser.ChooseFile(Tpasswordbox::kKeyFileTitle, Tpasswordbox::KeyFileFilters());
    ASSERT_TRUE(*ran);
    EXPECT_EQ(title, "Please select Key file.");
    EXPECT_EQ(filters.size(), 3);
    EXPECT_EQ(chosen, key);

    // The first watcher stopped its timer once it had acted, so the second dialog needs its own.
    // Closing without a choice has to give nullopt, not an empty path.
    const auto cancelled = test::WhenModalShows([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(chooser.ChooseFile("t", Tpasswordbox::KeyFileFilters()), std::nullopt);
    EXPECT_TRUE(*cancelled);
}

}  // namespace
}  // namespace tw::gui
