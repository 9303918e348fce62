// The Encrypt, Decrypt, MAC and Edit menus' text commands in the real window:
// each item reaches its command, and blocks cross the real editor and
// clipboard with the system's line breaks and come back intact.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QTextCursor>
#include <memory>

#include "gui/help_viewer.h"
#include "gui/main_window.h"
#include "gui/plain_text_editor.h"
#include "gui/qt_clipboard.h"
#include "gui/qt_editor.h"
#include "gui/qt_printer.h"
#include "gui/qt_save_dialog.h"
#include "tests/gui/main_window_harness.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/scripted_file_selection.h"
#include "tests/support/scripted_password_request.h"
#include "text/mac.h"
#include "ui/main_form.h"

namespace tw::gui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TextMenusTest : public ::testing::Test, protected test::MainWindowHarness {
  public:
    TextMenusTest() : MainWindowHarness("") {
        // OK with this password, unless a test queues another.
        passwordbox.unqueued.password = "open sesame";
        QGuiApplication::clipboard()->clear();
    }

    void Trigger(const char* name) {
        auto* item = window.findChild<QAction*>(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        item->trigger();
    }
    QString Shown() const { return window.editor()->toPlainText(); }
    // Highlights the first occurrence of the text in the editor, as a drag would.
    void Highlight(const QString& text) {
        const qsizetype at = Shown().indexOf(text);
        ASSERT_GE(at, 0) << text.toStdString();
        QTextCursor cursor = window.editor()->textCursor();
        cursor.setPosition(int(at));
        cursor.setPosition(int(at + text.size()), QTextCursor::KeepAnchor);
        window.editor()->setTextCursor(cursor);
    }
    QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
    void SetClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

const QString kMessage = "Meet me at noon.\nBring the map.";

TEST_F(TextMenusTest, SelectionBlockTravelsByClipboardAndMailAndDecryptsBothWays) {
    window.editorControl().SetText("Dear Bob,\r\nMeet me at noon.\r\nBring the map.\r\nAl",
                                   desktop::TextEncoding::Utf8);
    Highlight(kMessage);
    Trigger("emnuencryptseltext");
    // The editor shows the block on lines of its own, between the kept lines.
    EXPECT_TRUE(Shown().startsWith("Dear Bob,\nBegin ciphertext>>>\n")) << Shown().toStdString();
    EXPECT_TRUE(Shown().endsWith("NORMAL____<<<End ciphertext\nAl")) << Shown().toStdString();
    EXPECT_FALSE(Shown().contains("noon"));
    EXPECT_FALSE(Shown().contains('\r'));

    // Copied out: the system's clipboard holds it with LF line breaks, as a
    // mail program would keep it, and decrypting the clipboard reads it back.
    Trigger("editselectall");
    EXPECT_EQ(window.editor()->textCursor().selectedText().size(), Shown().size());
    window.editorControl().Copy();
    EXPECT_FALSE(Clipboard().contains('\r'));
    Trigger("dmnudecryptclipboard");
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(Clipboard(), "Dear Bob,\n" + kMessage + "\nAl");
    EXPECT_EQ(passwordbox.showCount, 2);

    // Encrypted on the clipboard, pasted into the editor with CR LF from a
    // mail of another system, and decrypted there.
    SetClipboard(kMessage);
    Trigger("emnuencryptclipboard");
    const QString block = Clipboard();
    ASSERT_TRUE(block.startsWith("Begin ciphertext>>>\n")) << block.toStdString();
    SetClipboard(QString(block).replace("\n", "\r\n"));
    window.editorControl().SetText("", desktop::TextEncoding::Utf8);
    window.editorControl().Paste();
    Trigger("editselectall");
    Trigger("dmnuDecryptSelectedText");
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(Shown(), kMessage);
}

TEST_F(TextMenusTest, OneUndoTakesBackWhatACommandPutInTheEditor) {
    window.editorControl().SetText("Meet me at noon.", desktop::TextEncoding::Utf8);
    Trigger("editselectall");
    Trigger("emnuencryptseltext");
    const QString block = Shown();
    ASSERT_TRUE(block.startsWith("Begin ciphertext>>>"));
    // Decrypted under another password, a block without a check field turns
    // into unreadable text; Undo brings the block back.
    session.settings.appendChecksum = 0;
    Trigger("editselectall");
    Trigger("emnuencryptseltext");
    const QString unchecked = Shown();
    passwordbox.Queue({"not the password"});
    Trigger("editselectall");
    Trigger("dmnuDecryptSelectedText");
    EXPECT_NE(Shown(), unchecked);
    Trigger("EditUndoItem");
    EXPECT_EQ(Shown(), unchecked);
    Trigger("EditUndoItem");
    EXPECT_EQ(Shown(), block);
}

TEST_F(TextMenusTest, MacBlockSurvivesTheClipboardAndAChangedLineFails) {
    window.editorControl().SetText("Meet me at noon.\r\nBring the map.",
                                   desktop::TextEncoding::Utf8);
    Trigger("editselectall");
    Trigger("HashSelectedText1");
    const QString sealed = Shown();
    EXPECT_TRUE(
        sealed.startsWith("Begin MAC authenticated message>>>\n" + kMessage + "\nBegin MAC>>>"))
        << sealed.toStdString();
    EXPECT_TRUE(sealed.endsWith("<<<End MAC"));

    Trigger("editselectall");
    Trigger("AuthenticateMessageBlock1");
    // Through the clipboard with CR LF, as another system's mail would give it.
    SetClipboard(QString(sealed).replace("\n", "\r\n"));
    Trigger("AuthenticateClipboardText1");
    SetClipboard(QString(sealed).replace("noon.\nBring", "noon. Bring"));
    Trigger("AuthenticateClipboardText1");
    EXPECT_THAT(boxes.texts(),
                ElementsAre(kMacIdenticalMessage, kMacIdenticalMessage, kMacFailureMessage));

    SetClipboard(kMessage);
    Trigger("HashClipboard");
    EXPECT_TRUE(Clipboard().startsWith("Begin MAC authenticated message>>>\n" + kMessage));
    Trigger("eraseclipboard");
    EXPECT_EQ(Clipboard(), "");
    EXPECT_EQ(passwordbox.showCount, 5);
}

}  // namespace
}  // namespace tw::gui
