// The Encrypt and Decrypt commands on the editor's selection and the
// clipboard, Select All and Erase Clipboard, through the fake desktop and the
// real password dialog.

#include "text/text_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "tests/support/row_name.h"
#include "tests/text/text_command_fixture.h"
#include "text/ciphertext_block.h"

namespace tw::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::string_literals;

// Holds a line break, a tab and a two-byte UTF-8 character, so a round trip shows that all three
// come back unchanged.
const std::string kPlain = "Meet me at noon.\r\nBring the\tmap \xC3\xA9 and two pens.";
const std::string kBefore = "Dear Bob,\r\n";
const std::string kAfter = "\r\nYours, Al";

struct EngineRow {
    const char* name;
    std::uint8_t engine;
    bool chained;
    // The ten characters just before the end marker. In these rows the seventh is M for the
    // Vavezodav engine, and the last three are CBC when chained.
    const char* tag;
};
void PrintTo(const EngineRow& row, std::ostream* os) {
    *os << row.name;
}

// Runs the round trips once per engine row, with the engine taken from the settings and the
// chaining from the session's context.
class TextRoundTrip : public TextCommandFixture, public ::testing::WithParamInterface<EngineRow> {
  protected:
    // Runs after the fixture's constructor has loaded the default settings, so the row's engine
    // replaces the default one.
    void SetUp() override {
        session.settings.engine = GetParam().engine;
        session.context.chained = GetParam().chained;
    }
    void ExpectBlockOfThisEngine(const std::string& block) {
        EXPECT_THAT(block, StartsWith("Begin ciphertext>>>\r\n"));
        // The s suffix makes the second part a std::string; two plain C strings can't be joined
        // with +.
        EXPECT_THAT(block, EndsWith(GetParam().tag + "<<<End ciphertext"s));
        EXPECT_THAT(block, Not(HasSubstr("Meet")));
        // Line breaks and tabs stay where they were, so the block keeps the lines.
        EXPECT_THAT(block, HasSubstr("\r\n"));
        // The body starts after "Begin ciphertext>>>\r\n", which is 19 characters and a line break
        // of 2, so at 21, and it runs up to the check field. Spaces of the plain text must not
        // show in it with this engine.
        if (GetParam().engine == kEngineVavezodav) {
            const std::string body = block.substr(21, block.find("ChkSum") - 21);
            EXPECT_EQ(body.find(' '), std::string::npos) << body;
        }
    }
};

// Encrypting replaces just the selected middle part. Decrypting then gets the whole text as its
// selection, so it has to find the block by its markers and put back what stands before and after
// it.
TEST_P(TextRoundTrip, SelectionBecomesABlockAndBackWithTheTextAroundIt) {
    const std::string original = kBefore + kPlain + kAfter;
    EditorWith(original, kPlain);
    user.Password("open sesame");
    text.emnuencryptseltextClick();
    // These have to be ASSERTs: if the text around the block were missing, the unsigned
    // subtraction below could wrap round and cut out the wrong piece.
    ASSERT_THAT(boxes.texts(), IsEmpty());
    ASSERT_THAT(editor.text, StartsWith(kBefore));
    ASSERT_THAT(editor.text, EndsWith(kAfter));
    const std::string block =
        editor.text.substr(kBefore.size(), editor.text.size() - kBefore.size() - kAfter.size());
    ExpectBlockOfThisEngine(block);

    // The whole text selected: the text around the block comes back as it was.
    SelectAll();
    session.context.chained = !GetParam().chained;  // the tag decides, not the options
    user.Password("open sesame");
    text.dmnuDecryptSelectedTextClick();
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(editor.text, original);
    // Decrypting writes the tag's chaining back into the context, which undoes the flip made
    // above.
    EXPECT_EQ(session.context.chained, GetParam().chained);
}

// The clipboard holds nothing but the block, so the whole of it can be checked directly. The count
// of 2 shows that each command asked for the password once.
TEST_P(TextRoundTrip, ClipboardBecomesABlockAndBack) {
    clipboard.text = kPlain;
    user.Password("open sesame");
    text.emnuencryptclipboardClick();
    ExpectBlockOfThisEngine(clipboard.text);

    user.Password("open sesame");
    text.dmnudecryptclipboardClick();
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(clipboard.text, kPlain);
    EXPECT_EQ(user.shown, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, TextRoundTrip,
    ::testing::Values(EngineRow{"TextEngine", kEngineText, false, "NORMAL____"},
                      // Text is never run through the byte engine.
                      EngineRow{"BinaryChoiceChained", kEngineBinary, true, "NORMAL_CBC"},
                      EngineRow{"Vavezodav", kEngineVavezodav, false, "NORMALM___"},
                      EngineRow{"VavezodavChained", kEngineVavezodav, true, "NORMALMCBC"}),
    test::RowName{});

// Chaining is switched off before the decryption, yet the second encryption ends in a CBC tag,
// because reading the first block's tag switched it on again. The options at the time of
// encrypting are not the last word once a block has been decrypted.
TEST_F(TextCommandFixture, DecryptingLeavesTheTagsChainingForTheNextEncryption) {
    session.context.chained = true;
    clipboard.text = "first";
    user.Password("pw");
    text.emnuencryptclipboardClick();
    session.context.chained = false;
    user.Password("pw");
    text.dmnudecryptclipboardClick();
    ASSERT_EQ(clipboard.text, "first");

    EditorWith("second", "second");
    user.Password("pw");
    text.emnuencryptseltextClick();
    EXPECT_THAT(editor.text, EndsWith("NORMAL_CBC<<<End ciphertext"));
}

// The parameter is the mask typed beside the key file; an empty one means the key is used
// unmasked.
class KeyFileRoundTrip : public TextCommandFixture,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(KeyFileRoundTrip, SameKeyFileAndMaskDecryptAnotherMaskIsRefused) {
    const std::string mask = GetParam();
    const std::string key = KeyFile();
    EditorWith("x " + kPlain + " y", kPlain);
    user.KeyFile(key, mask);
    text.emnuencryptseltextClick();
    const std::string encrypted = editor.text;
    // The tag starts with IMPORT for a key file where a password gives NORMAL, and the " y" behind
    // the marker is the text that was not selected.
    EXPECT_THAT(encrypted, EndsWith("IMPORT____<<<End ciphertext y"));
    // The index sequence travels in the clear on a line of its own.
    const std::size_t check = encrypted.find("ChkSum");
    ASSERT_NE(check, std::string::npos);
    // Guards the subtraction below, which would wrap round if the check field stood too near the
    // start.
    ASSERT_GE(check, 58u);
    // The sequence takes the 56 characters before the check field, and the line break of 2
    // characters stands in front of it, which makes 58.
    EXPECT_EQ(encrypted.substr(check - 58, 2), "\r\n");

    SelectAll();
    user.KeyFile(key, mask);
    text.dmnuDecryptSelectedTextClick();
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(editor.text, "x " + kPlain + " y");

    // The decryption has replaced the block in the editor, so it is put back for the try with
    // another mask.
    EditorWith(encrypted, encrypted);
    // The key file is the right one and only the mask differs, so the refusal shows that the mask
    // takes part in the key.
    user.KeyFile(key, mask + "other");
    text.dmnuDecryptSelectedTextClick();
    EXPECT_THAT(boxes.texts(), ElementsAre(kWrongPasswordMessage));
    EXPECT_EQ(editor.text, encrypted);
}

INSTANTIATE_TEST_SUITE_P(Masks, KeyFileRoundTrip, ::testing::Values("", "and a mask"),
                         [](const auto& row) {
                             // The first character of an empty C string is NUL, which counts as
                             // false, so the empty mask gives "WithoutMask". GoogleTest needs a
                             // name that is not empty and differs for each row.
                             return std::string(*row.param ? "WithMask" : "WithoutMask");
                         });

// The wrong password is noticed through the check field alone. With it the command reports and
// leaves the block in place; without it the decryption runs to its end and replaces the selection.
TEST_F(TextCommandFixture, WrongPasswordIsRefusedByTheCheckFieldAndGarblesWithoutOne) {
    for (const bool checkField : {true, false}) {
        SCOPED_TRACE(checkField ? "check field" : "no check field");
        // The pass with the check field leaves a message behind, which would spoil the second
        // pass's check for none.
        boxes.Clear();
        session.settings.appendChecksum = checkField ? 1 : 0;
        EditorWith(kPlain, kPlain);
        user.Password("right");
        text.emnuencryptseltextClick();
        const std::string block = editor.text;
        EXPECT_EQ(block.find("ChkSum") != std::string::npos, checkField);

        SelectAll();
        user.Password("wrong");
        text.dmnuDecryptSelectedTextClick();
        if (checkField) {
            EXPECT_THAT(boxes.texts(), ElementsAre(kWrongPasswordMessage));
            EXPECT_EQ(editor.text, block);
        } else {
            // Nothing can tell: the selection is replaced by unreadable text
            // of the plain text's length.
            EXPECT_THAT(boxes.texts(), IsEmpty());
            EXPECT_NE(editor.text, kPlain);
            EXPECT_EQ(editor.text.size(), kPlain.size());
        }
    }
}

// The selection covers all 7 characters, but only "abc" goes into the block. "\0def" stays behind
// the end marker, so encrypting loses nothing that it didn't encrypt.
TEST_F(TextCommandFixture, SelectionIsShortenedAtANulWhichStaysOutsideTheBlock) {
    EditorWith("abc\0def"s, "abc\0def"s);
    user.Password("pw");
    text.emnuencryptseltextClick();
    EXPECT_THAT(editor.text, EndsWith("<<<End ciphertext\0def"s));

    editor.selStart = 0;
    // The position of the NUL equals the length of the block, so the selection ends exactly at the
    // end marker.
    editor.selLength = static_cast<std::int64_t>(editor.text.find('\0'));
    user.Password("pw");
    text.dmnuDecryptSelectedTextClick();
    EXPECT_EQ(editor.text, "abc\0def"s);
}

// The block's tag asks for a key file, and neither a typed password nor an empty OK supplies one.
// The selection and the clipboard are parsed at different moments around the dialog, yet both end
// with the same message.
TEST_F(TextCommandFixture, ImportedBlockWithoutAKeyFileSaysSoAndChangesNothing) {
    clipboard.text = kPlain;
    user.KeyFile(KeyFile());
    text.emnuencryptclipboardClick();
    const std::string block = clipboard.text;
    ASSERT_THAT(block, EndsWith("IMPORT____<<<End ciphertext"));

    EditorWith(block, block);
    user.Password("a password is not the key");
    text.dmnuDecryptSelectedTextClick();
    user.EmptyOk();
    text.dmnudecryptclipboardClick();
    EXPECT_THAT(boxes.texts(), ElementsAre(kImportedKeyMessage, kImportedKeyMessage));
    EXPECT_EQ(editor.text, block);
    EXPECT_EQ(clipboard.text, block);
}

TEST_F(TextCommandFixture, EmptySelectionAndEmptyClipboardGiveABlockWithAnEmptyBody) {
    EditorWith("ab", "");
    // Searching for an empty string finds it at 0, so the caret has to be moved by hand to stand
    // between a and b.
    editor.selStart = 1;
    user.Password("pw");
    text.emnuencryptseltextClick();
    // The check string comes from the schedule that the command has just built. The second
    // encryption builds its own, so each expected text has to be put together after its command
    // and not kept for the other.
    EXPECT_EQ(editor.text, "aBegin ciphertext>>>\r\nChkSum" + session.schedule.checkString +
                               "NORMAL____<<<End ciphertextb");

    clipboard.text.clear();
    user.Password("pw");
    text.emnuencryptclipboardClick();
    EXPECT_EQ(clipboard.text, "Begin ciphertext>>>\r\nChkSum" + session.schedule.checkString +
                                  "NORMAL____<<<End ciphertext");
}

// Cancel and an empty OK both leave the context with neither password nor key file. Encrypting
// then stops without a message, although the dialog was shown both times.
TEST_F(TextCommandFixture, DialogLeftWithoutPasswordOrKeyFileChangesNothing) {
    EditorWith(kPlain, kPlain);
    clipboard.text = kPlain;
    user.Cancel();
    text.emnuencryptseltextClick();
    user.EmptyOk();
    text.emnuencryptclipboardClick();
    EXPECT_EQ(user.shown, 2);
    EXPECT_EQ(editor.text, kPlain);
    EXPECT_EQ(clipboard.text, kPlain);
    EXPECT_THAT(boxes.texts(), IsEmpty());
}

TEST_F(TextCommandFixture, TextWithoutABlockIsRefusedBeforeOrAfterTheDialog) {
    // The selection is parsed first: no password is asked.
    EditorWith(kPlain, kPlain);
    // No answer is queued for the user, because the refusal has to come before the dialog opens.
    text.dmnuDecryptSelectedTextClick();
    EXPECT_EQ(user.shown, 0);
    // The clipboard is parsed after the dialog.
    clipboard.text = kPlain;
    user.Password("pw");
    text.dmnudecryptclipboardClick();
    EXPECT_EQ(user.shown, 1);
    // Both routes give the same message, whether or not a password was asked for first.
    EXPECT_THAT(boxes.texts(), ElementsAre(kNotEncryptedMessage, kNotEncryptedMessage));
    EXPECT_EQ(editor.text, kPlain);
    EXPECT_EQ(clipboard.text, kPlain);
}

// Shows how the order of parsing and asking changes the result for the same block and the same
// answers in the dialog.
TEST_F(TextCommandFixture, KeyFileChosenForAPasswordBlockCountsOnlyForTheSelection) {
    clipboard.text = kPlain;
    user.Password("pw");
    text.emnuencryptclipboardClick();
    const std::string block = clipboard.text;
    const std::string key = KeyFile();

    // Parsed before the dialog: the key file chosen there makes the body's end
    // be read as an index sequence, which it is not.
    EditorWith(block, block);
    user.KeyFile(key, "pw");
    text.dmnuDecryptSelectedTextClick();
    EXPECT_THAT(boxes.texts(),
                ElementsAre("Processing of selected text skipped. Invalid index sequence."));
    EXPECT_EQ(editor.text, block);

    // Parsed after the dialog: the tag's password key overrides the choice.
    boxes.Clear();
    // The key file's mask "pw" is also left as the password in the context, so the block can still
    // be decrypted once its tag has ruled out the key file.
    user.KeyFile(key, "pw");
    text.dmnudecryptclipboardClick();
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(clipboard.text, kPlain);
}

// Damages the index sequence of a good block, then runs the undamaged one with the same key file.
// The second half shows that a failed command leaves nothing in the session that would stop the
// next.
TEST_F(TextCommandFixture, UnusableIndexSequenceEndsOneCommandAndTheNextRunsNormally) {
    const std::string key = KeyFile();
    EditorWith(kPlain, kPlain);
    user.KeyFile(key);
    text.emnuencryptseltextClick();
    const std::string block = editor.text;
    // Letters where the first position's digits stood.
    std::string damaged = block;
    // The sequence is 56 characters long and ends where the check field begins, so its first digit
    // is found by counting back from there.
    const std::size_t sequence = damaged.find("ChkSum") - 56;
    // Three characters replace three, so the block keeps its length and nothing after them moves.
    damaged.replace(sequence, 3, "abc");

    EditorWith(damaged, damaged);
    user.KeyFile(key);
    text.dmnuDecryptSelectedTextClick();
    EXPECT_THAT(boxes.texts(),
                ElementsAre("Processing of selected text skipped. Invalid index sequence."));
    // The command fails before it touches the editor, so the selection still holds the damaged
    // block.
    EXPECT_EQ(editor.text, damaged);

    boxes.Clear();
    // The editor still holds the damaged text at this point, so the good copy has to be loaded
    // again.
    EditorWith(block, block);
    user.KeyFile(key);
    text.dmnuDecryptSelectedTextClick();
    EXPECT_THAT(boxes.texts(), IsEmpty());
    EXPECT_EQ(editor.text, kPlain);
}

// The key file is removed between the two commands: encrypting needs it to make an IMPORT block,
// and decrypting has to find it gone. The message names the path so that the user knows which file
// was meant.
TEST_F(TextCommandFixture, KeyFileThatCannotBeReadIsReportedAndNothingChanges) {
    const std::string key = KeyFile();
    clipboard.text = kPlain;
    user.KeyFile(key);
    text.emnuencryptclipboardClick();
    const std::string block = clipboard.text;
    // If the file were still there the decryption would succeed, so a failed removal has to end
    // the test here.
    ASSERT_EQ(std::remove(key.c_str()), 0);

    user.KeyFile(key);
    text.dmnudecryptclipboardClick();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, desktop::MessageKind::Error);
    EXPECT_THAT(boxes.shown()[0].text, HasSubstr(key));
    EXPECT_EQ(clipboard.text, block);
}

TEST_F(TextCommandFixture, BlockWhoseLineBreaksArrivedAsLfDecrypts) {
    clipboard.text = kPlain;
    user.Password("pw");
    text.emnuencryptclipboardClick();
    // What a mail program that keeps LF only makes of it.
    std::string mailed;
    for (const char c : clipboard.text) {
        // Every CR goes, those between the markers and the body as well as the one inside the
        // body.
        if (c != '\r') mailed += c;
    }
    clipboard.text = mailed;
    user.Password("pw");
    text.dmnudecryptclipboardClick();
    EXPECT_THAT(boxes.texts(), IsEmpty());
    // Line breaks pass through encryption as they are, so a break that lost its CR on the way
    // comes back as LF alone, while the letters around it are still right.
    EXPECT_EQ(clipboard.text, "Meet me at noon.\nBring the\tmap \xC3\xA9 and two pens.");
}

TEST_F(TextCommandFixture, SelectAllThenEncryptMakesTheWholeTextOneBlock) {
    editor.text = "line one\r\nline two";
    // Starts away from 0, so that the check below shows Select All moving the start as well as
    // setting the length.
    editor.selStart = 3;
    text.editselectallClick();
    EXPECT_EQ(editor.selStart, 0);
    EXPECT_EQ(editor.selLength, static_cast<std::int64_t>(editor.text.size()));
    user.Password("pw");
    text.emnuencryptseltextClick();
    EXPECT_THAT(editor.text, StartsWith("Begin ciphertext>>>\r\n"));
    EXPECT_THAT(editor.text, EndsWith("<<<End ciphertext"));
}

// The fake keeps the program's own selection apart from the clipboard's text, and both have to go,
// or a copied password could still be pasted from there. The selection must end with no value,
// which is not the same as an empty string.
TEST_F(TextCommandFixture, EraseClipboardEmptiesTheClipboardAndTheProgramsOwnSelection) {
    clipboard.text = "plain text";
    clipboard.ownSelection = "my password";
    text.eraseclipboardClick();
    EXPECT_EQ(clipboard.Text(), "");
    EXPECT_FALSE(clipboard.ownSelection.has_value());
}

}  // namespace
}  // namespace tw::test
