// The editor control's side of the byte boundary: what goes in as the
// program's bytes comes out as the same bytes, positions count bytes, and
// each change is reported once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <ostream>
#include <string>

#include "gui/plain_text_editor.h"
#include "gui/qt_editor.h"

namespace tw::gui {
namespace {

using desktop::TextEncoding;
using namespace std::string_literals;

class QtEditorTest : public ::testing::Test {
  protected:
    // The counter is hooked up once the editor is built, so it starts at 0 and counts the calls
    // made by the test body.
    QtEditorTest() : editor(&widget) {
        editor.changed = [this] { ++changes; };
    }
    // Declared before the editor, which is constructed with a pointer to it: members are built in
    // this order and destroyed in reverse, so the widget outlives the editor.
    PlainTextEditor widget;
    QtEditor editor;
    int changes = 0;
};

struct RoundTrip {
    const char* name;
    // A std::string and not a C string, because the row with every byte holds a NUL in its first
    // place.
    std::string bytes;
    TextEncoding encoding;
};
// Test names show the row, not its bytes.
void PrintTo(const RoundTrip& row, std::ostream* os) {
    *os << row.name;
}

// WithParamInterface is mixed into the existing fixture. TestWithParam would bring in a second
// ::testing::Test base beside the one QtEditorTest already has.
class EditorRoundTripTest : public QtEditorTest, public ::testing::WithParamInterface<RoundTrip> {};

// CR and LF are left out of the run because a lone one would come back as CR LF and break the
// comparison; one proper CR LF is added instead. The result has 254 + 5 = 259 bytes.
std::string EveryByteButLineBreaks() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        if (b != '\r' && b != '\n') bytes.push_back(char(b));
    }
    return bytes + "\r\nend";
}

TEST_P(EditorRoundTripTest, TextComesBackAsTheSameBytes) {
    const RoundTrip& row = GetParam();
    editor.SetText(row.bytes, row.encoding);
    EXPECT_EQ(editor.Encoding(), row.encoding);
    EXPECT_EQ(editor.Text(), row.bytes);
    widget.selectAll();
    EXPECT_EQ(editor.SelectedText(), row.bytes);
    EXPECT_EQ(editor.SelectionStart(), 0);
    // The length is in bytes, not in Qt's UTF-16 units. The row with the four-byte character has 6
    // + 4 + 4 = 14 bytes, while the widget holds 12 units, since that character takes two of them.
    EXPECT_EQ(editor.SelectionLength(), std::int64_t(row.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EditorRoundTripTest,
    ::testing::Values(
        RoundTrip{"Utf8WithCrLf", "h\xC3\xA9llo\r\nw\xC3\xB6rld\r\n", TextEncoding::Utf8},
        RoundTrip{"Utf8ByteOrderMark",
                  "\xEF\xBB\xBF"
                  "bom\r\nline",
                  TextEncoding::Utf8},
        // The document's own separators and spaces must not be normalised away.
        RoundTrip{"Utf8LineSeparatorAndNoBreakSpace",
                  "a\xE2\x80\xA8"
                  "b\xC2\xA0"
                  "c",
                  TextEncoding::Utf8},
        RoundTrip{"Utf8FourByteCharacter", "smile \xF0\x9F\x98\x80 end", TextEncoding::Utf8},
        RoundTrip{"Latin1EveryByte", EveryByteButLineBreaks(), TextEncoding::Latin1},
        RoundTrip{
            "CiphertextBlock",
            "Begin ciphertext>>>\r\n#q8 ~}Lm\"x\r\nChkSumAb3!x\r\nASC_Encode<<<End ciphertext",
            TextEncoding::Utf8},
        RoundTrip{"EmptyLines", "\r\n\r\n\r\n", TextEncoding::Utf8},
        RoundTrip{"Empty", "", TextEncoding::Latin1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(QtEditorTest, WidgetShowsOneLineBreakPerCrLf) {
    editor.SetText("one\r\ntwo\r\n", TextEncoding::Utf8);
    EXPECT_EQ(widget.toPlainText(), "one\ntwo\n");
    editor.SetText("caf\xE9", TextEncoding::Latin1);
    EXPECT_EQ(widget.toPlainText(), QString::fromUtf8("caf\xC3\xA9"));
}

// The text is 10 bytes long: a at 0, é at 1, CR at 3, LF at 4, b at 5, € at 6, c at 9. The widget
// sees only six characters, so every position has to be converted.
TEST_F(QtEditorTest, SelectionPositionsCountBytes) {
    // a, é (2 bytes), CR LF, b, € (3 bytes), c
    editor.SetText(
        "a\xC3\xA9\r\nb\xE2\x82\xAC"
        "c",
        TextEncoding::Utf8);
    // The start is set before the length, because moving the start drops the selection, as the
    // last step of this test shows.
    editor.SetSelectionStart(1);
    editor.SetSelectionLength(2);
    EXPECT_EQ(editor.SelectedText(), "\xC3\xA9");
    EXPECT_EQ(editor.SelectionStart(), 1);
    EXPECT_EQ(editor.SelectionLength(), 2);

    editor.SetSelectionStart(3);
    editor.SetSelectionLength(3);
    // Three bytes are asked for, but the widget selects two characters: the line break stands for
    // both CR and LF.
    EXPECT_EQ(editor.SelectedText(), "\r\nb");

    editor.SetSelectionStart(6);
    editor.SetSelectionLength(100);  // clamped to the end
    EXPECT_EQ(editor.SelectedText(),
              "\xE2\x82\xAC"
              "c");
    EXPECT_EQ(editor.SelectionStart(), 6);
    EXPECT_EQ(editor.SelectionLength(), 4);

    editor.SetSelectionStart(1000);  // past the end: the end
    EXPECT_EQ(editor.SelectionStart(), 10);
    EXPECT_EQ(editor.SelectionLength(), 0);
}

TEST_F(QtEditorTest, ReplaceSelectionPutsBytesInPlaceAndCanBeUndone) {
    editor.SetText("keep SECRET keep", TextEncoding::Utf8);
    editor.SetSelectionStart(5);
    editor.SetSelectionLength(6);
    editor.ReplaceSelection("Begin\r\nblock");
    EXPECT_EQ(editor.Text(), "keep Begin\r\nblock keep");
    EXPECT_EQ(editor.SelectionLength(), 0);
    // The caret ends up behind the inserted bytes: 5 + 12 = 17, with the CR LF counted as two.
    EXPECT_EQ(editor.SelectionStart(), 17);
    editor.Undo();
    EXPECT_EQ(editor.Text(), "keep SECRET keep");
}

TEST_F(QtEditorTest, EachChangeIsReportedOnce) {
    editor.SetText("text\r\nmore", TextEncoding::Utf8);
    EXPECT_EQ(changes, 1);
    // The replacement takes out a whole selection and puts in new text, yet it must raise the
    // counter by one and not by two.
    widget.selectAll();
    editor.ReplaceSelection("new");
    EXPECT_EQ(changes, 2);
    editor.Clear();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(editor.Encoding(), TextEncoding::Utf8);
    widget.show();
    widget.setFocus();
    QTest::keyClicks(&widget, "ab");
    // Each typed character is a change of its own, so two keys take the counter from 3 to 5.
    EXPECT_EQ(changes, 5);
    // Neither the font nor the modified mark is a change of the text.
    editor.SetFontSize(14);
    editor.SetModified(false);
    EXPECT_EQ(changes, 5);
}

TEST_F(QtEditorTest, ModifiedMarkFollowsEditsAndTheProgram) {
    editor.SetText("abc", TextEncoding::Utf8);
    // Sets a known starting state, so that the mark seen later can only come from the typed key.
    editor.SetModified(false);
    EXPECT_FALSE(editor.Modified());
    widget.show();
    widget.setFocus();
    QTest::keyClicks(&widget, "x");
    EXPECT_TRUE(editor.Modified());
    editor.SetModified(false);
    EXPECT_FALSE(editor.Modified());
}

TEST_F(QtEditorTest, Latin1TextTakesACharacterBeyondItByTurningUtf8) {
    editor.SetText("caf\xE9", TextEncoding::Latin1);
    widget.moveCursor(QTextCursor::End);
    // The euro sign has no Latin-1 byte, so the whole text has to change its encoding. The é
    // already there then comes out as C3 A9 instead of E9.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(" \xE2\x82\xAC"));
    editor.Paste();
    EXPECT_EQ(editor.Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(editor.Text(), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(QtEditorTest, FontNameAndSize) {
    editor.SetFontName("DejaVu Serif");
    editor.SetFontSize(11);
    EXPECT_EQ(editor.Font().name, "DejaVu Serif");
    EXPECT_EQ(editor.Font().pointSize, 11);
    editor.SetFontSize(0);  // not a size: unchanged
    EXPECT_EQ(editor.Font().pointSize, 11);
}

TEST_F(QtEditorTest, UserCannotGrowTheTextBeyondTheLimit) {
    // A text one character short of the limit, in lines, as files have them.
    const std::string line(99, 'x');
    std::string text;
    // Each line is 99 letters and a break: 100 characters in the widget but 101 bytes in the
    // program's text, hence the two different factors.
    const std::size_t lines = std::size_t(PlainTextEditor::kMaxLength) / 100;
    text.reserve(lines * 101);
    for (std::size_t i = 0; i < lines; ++i) text += line + "\r\n";
    // The three bytes dropped are only two characters, because CR LF counts as one in the widget.
    // The assertion below makes sure that exactly two characters of room are left.
    text.resize(text.size() - 3);  // drop the last CR LF and one 'x': limit - 2 characters
    editor.SetText(text, TextEncoding::Utf8);
    ASSERT_EQ(widget.Length(), PlainTextEditor::kMaxLength - 2);

    widget.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText("12345");
    // With room for two characters, "12345" is cut to "12" and not refused as a whole.
    editor.Paste();  // cut to the room that is left
    EXPECT_EQ(widget.Length(), PlainTextEditor::kMaxLength);
    EXPECT_TRUE(widget.toPlainText().endsWith("x12"));
    widget.show();
    widget.setFocus();
    QTest::keyClicks(&widget, "z");
    EXPECT_EQ(widget.Length(), PlainTextEditor::kMaxLength);
    // Deleting makes room again.
    QTest::keyClick(&widget, Qt::Key_Backspace);
    // Backspace has removed the 2, so there is room for one character and the z takes its place.
    QTest::keyClicks(&widget, "z");
    EXPECT_TRUE(widget.toPlainText().endsWith("x1z"));
}

}  // namespace
}  // namespace tw::gui
