/*
 * Follows a file's bytes into editor text with CR LF line breaks and back into bytes with the
 * file's own breaks and encoding. Unedited text must return exactly the original bytes, while
 * edited text is written with one kind of break throughout. The remaining tests cover the UTF-8
 * check, character counting and the splitting of editor text into lines.
 */
#include "ui/editor_file_text.h"

#include <gtest/gtest.h>

#include "ui/editor_text_lines.h"

namespace tw {
namespace {

using desktop::TextEncoding;

struct FileCase {
    const char* name;
    std::string bytes;
    std::string editorText;
    TextEncoding encoding;
    // The file after appending "!" + CR LF to the editor text.
    std::string afterEdit;
};

class EditorFileTextTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(EditorFileTextTest, LoadsWithCrLfAndSavesTheFilesOwnBytes) {
    const FileCase& c = GetParam();
    const EditorFileText text = EditorFileText::FromFileBytes("/f", c.bytes);
    EXPECT_EQ(text.editorText(), c.editorText);
    EXPECT_EQ(text.encoding(), c.encoding);
    // Unedited text goes back byte for byte, however odd the file.
    EXPECT_EQ(text.FileBytes(text.editorText()), c.bytes);
    EXPECT_EQ(text.FileBytes(text.editorText() + "!\r\n"), c.afterEdit);
}

// An edited file takes its first kind of break everywhere, so the LF and CR in Mixed turn into CR
// LF. An empty file has no break to follow and gets LF. Bytes that are not valid UTF-8 make the
// file Latin1, and the editor text still holds them unconverted. The NUL row gives explicit
// lengths because a plain literal would end at its first byte.
INSTANTIATE_TEST_SUITE_P(
    , EditorFileTextTest,
    ::testing::Values(
        FileCase{"Empty", "", "", TextEncoding::Utf8, "!\n"},
        FileCase{"UnixLines", "a\nb\n", "a\r\nb\r\n", TextEncoding::Utf8, "a\nb\n!\n"},
        FileCase{"WindowsLines", "a\r\nb", "a\r\nb", TextEncoding::Utf8, "a\r\nb!\r\n"},
        FileCase{"OldMacLines", "a\rb\r", "a\r\nb\r\n", TextEncoding::Utf8, "a\rb\r!\r"},
        // Mixed breaks come back exactly when unedited; an edit takes the first kind.
        FileCase{"Mixed", "a\r\nb\nc\r", "a\r\nb\r\nc\r\n", TextEncoding::Utf8,
                 "a\r\nb\r\nc\r\n!\r\n"},
        FileCase{"Utf8", "caf\xC3\xA9\n", "caf\xC3\xA9\r\n", TextEncoding::Utf8,
                 "caf\xC3\xA9\n!\n"},
        FileCase{"Latin1", "caf\xE9\n", "caf\xE9\r\n", TextEncoding::Latin1, "caf\xE9\n!\n"},
        FileCase{"BinaryWithNul", std::string("\0\xFF\n", 3), std::string("\0\xFF\r\n", 4),
                 TextEncoding::Latin1, std::string("\0\xFF\n!\n", 5)}),
    [](const auto& row) { return std::string(row.param.name); });

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8ValidityTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidityTest, AcceptsOnlyWhatAUtf8EditorGivesBackUnchanged) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// Truncated lacks the third byte that \xE2 announces. Overlong spells '/' in two bytes where one
// is enough. Surrogate is U+D800, and BeyondUnicode is U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(, Utf8ValidityTest,
                         ::testing::Values(Utf8Case{"Ascii", "plain", true},
                                           Utf8Case{"TwoByte", "\xC3\xA9", true},
                                           Utf8Case{"FourByte", "\xF0\x9F\x98\x80", true},
                                           Utf8Case{"Truncated", "\xE2\x82", false},
                                           Utf8Case{"Overlong", "\xC0\xAF", false},
                                           Utf8Case{"Surrogate", "\xED\xA0\x80", false},
                                           Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"LoneContinuation", "\x80", false}),
                         [](const auto& row) { return std::string(row.param.name); });

// The first text counts a, CR LF, b, LF, c and CR, which makes 6. The same two bytes \xC3\xA9 are
// one character in UTF-8 but two in Latin1, where each byte counts.
TEST(EditorCharacterCountTest, CountsLineBreaksAndUtf8SequencesAsOneCharacter) {
    EXPECT_EQ(EditorCharacterCount("a\r\nb\nc\r", TextEncoding::Utf8), 6);
    EXPECT_EQ(EditorCharacterCount("\xC3\xA9\xF0\x9F\x98\x80", TextEncoding::Utf8), 2);
    EXPECT_EQ(EditorCharacterCount("\xC3\xA9", TextEncoding::Latin1), 2);
}

// A break ends a line and does not open another, so a final CR LF adds nothing, but an empty line
// in the middle is kept. With true as the second argument, the Latin-1 byte \xE9 comes out as its
// UTF-8 form.
TEST(EditorTextLinesTest, SplitsAtCrLfWithoutATrailingEmptyLine) {
    EXPECT_EQ(EditorTextLines("", false), std::vector<std::string>{});
    EXPECT_EQ(EditorTextLines("a\r\n\r\nb\r\n", false), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(EditorTextLines("a\r\nb", false), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(EditorTextLines("\xE9", true), std::vector<std::string>{"\xC3\xA9"});
}

}  // namespace
}  // namespace tw
