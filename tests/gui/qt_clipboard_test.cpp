// The clipboard's side of the byte boundary: LF on the system's clipboard,
// CR LF toward the program.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "gui/qt_clipboard.h"

namespace tw::gui {
namespace {

// The block is read back twice: from Qt's clipboard, to see what other programs get, and through
// Text, to see that each LF has become CR LF again.
TEST(QtClipboardTest, BlockGoesOutWithSystemLineBreaksAndComesBackIntact) {
    QtClipboard clipboard;
    const std::string block = "Begin ciphertext>>>\r\nbody \xC3\xA9\r\n<<<End ciphertext";
    clipboard.SetText(block);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("Begin ciphertext>>>\nbody \xC3\xA9\n<<<End ciphertext"));
    EXPECT_EQ(clipboard.Text(), block);
}

TEST(QtClipboardTest, TextFromOtherProgramsGetsCrLfAndEndsAtANul) {
    QtClipboard clipboard;
    // The NUL is added as a QChar because a NUL inside the literal would end its conversion to
    // QString.
    QGuiApplication::clipboard()->setText(QString("dos\r\nunix\nmac\rend") + QChar(0) + "hidden");
    EXPECT_EQ(clipboard.Text(), "dos\r\nunix\r\nmac\r\nend");
}

TEST(QtClipboardTest, BytesThatAreNotUtf8GoOutOneCharacterEach) {
    QtClipboard clipboard;
    // E9 would open a three-byte UTF-8 sequence, but the text ends there. It is therefore not
    // UTF-8, and E9 goes out as U+00E9, é.
    clipboard.SetText("caf\xE9");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\xC3\xA9"));
}

TEST(QtClipboardTest, ClearEmptiesIt) {
    QtClipboard clipboard;
    clipboard.SetText("something");
    clipboard.Clear();
    EXPECT_EQ(clipboard.Text(), "");
}

}  // namespace
}  // namespace tw::gui
