#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/key_schedule.h"
#include "cli/text_filter_support.h"
#include "cli_fixture.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/scripted_password_request.h"
#include "text/ciphertext_block.h"
#include "text/mac.h"
#include "text/mac_block.h"

namespace tw::cli::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using tw::test::RandomBytes;
using namespace std::string_literals;

const std::string kStart = "Begin ciphertext>>>\r\n";
const std::string kEnd = "<<<End ciphertext";

std::string CheckStringOf(const std::string& password) {
    KeySchedule schedule;
    schedule.params = TextParams;
    RandomGenerator generator;
    BuildKeySchedule(schedule, generator, password);
    return schedule.checkString;
}

class TextFilters : public CliTest {
  protected:
    TextFilters() {
        // Nobody at the terminal: a filter that asks when it should not fails
        // loudly instead of passing by accident.
        terminal.available = false;
    }

    std::vector<std::string> With(std::vector<std::string> args, const std::string& passwordFile) {
        args.push_back("--password-file");
        args.push_back(passwordFile);
        return args;
    }

    std::string pw = PasswordFile("correct horse\n");
    std::string wrong = PasswordFile("wrong horse\n", "wrong");
};

struct FilterRow {
    const char* name;
    std::vector<std::string> options;
    std::string tag;
    bool check;
};

class TextFilterModes : public TextFilters, public ::testing::WithParamInterface<FilterRow> {};

// Any bytes (NUL and high bytes included) go through one block and come back,
// with the text that stood around the block kept as it was.
TEST_P(TextFilterModes, RoundTripsAnyBytes) {
    const FilterRow& row = GetParam();
    for (const std::size_t length : {0u, 1u, 600u, 4000u}) {
        const std::string plain = RandomBytes(length, static_cast<std::uint32_t>(length + 3));
        std::vector<std::string> args{"encrypt-text"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const CliRun encrypted = Run(With(args, pw), plain);
        ASSERT_EQ(encrypted.status, 0) << encrypted.err;
        EXPECT_EQ(encrypted.err, "");
        EXPECT_THAT(encrypted.out, StartsWith(kStart));
        const std::string tail =
            (row.check ? "ChkSum" + CheckStringOf("correct horse") : "") + row.tag + kEnd;
        EXPECT_THAT(encrypted.out, EndsWith(tail));

        const CliRun decrypted =
            Run(With({"decrypt-text"}, pw), "Quoted:\n" + encrypted.out + "\n-- \n");
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, "Quoted:\n" + plain + "\n-- \n") << "length " << length;
    }
}

// A text several input blocks long (spaces, line breaks and high bytes
// among it) is enciphered as it streams through; the block is the one the
// in-memory routine makes of the whole text, and it decrypts back. The text
// is longer than the blocks the filter keeps in hand, so they are all used
// again.
TEST_P(TextFilterModes, TextLongerThanOneReadGivesTheInMemoryBlock) {
    const FilterRow& row = GetParam();
    std::string plain = RandomBytes((kStreamBlocks + 2) * kStreamBlock + 12345, 21);
    for (std::size_t k = 0; k < plain.size(); ++k) {
        if (plain[k] == '\0') plain[k] = ' ';
    }
    std::vector<std::string> args{"encrypt-text"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const CliRun encrypted = Run(With(args, pw), plain);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;

    Session session;
    session.settings = SettingsRecord::Defaults();
    session.settings.appendChecksum = row.check ? 1 : 0;
    session.context.encodingFormat =
        row.tag[6] == 'M' ? EncodingFormat::Mail : EncodingFormat::Ascii;
    session.context.chained = row.tag.ends_with("CBC");
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, "correct horse");
    std::string expected = plain;
    EncryptTextBlock(session, expected);
    EXPECT_TRUE(encrypted.out == expected)
        << "sizes " << encrypted.out.size() << " and " << expected.size();

    const CliRun decrypted = Run(With({"decrypt-text"}, pw), "> " + encrypted.out + " <");
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_TRUE(decrypted.out == "> " + plain + " <");
}

INSTANTIATE_TEST_SUITE_P(
    Options, TextFilterModes,
    ::testing::Values(
        FilterRow{"Defaults", {}, "NORMAL____", true},
        FilterRow{"TextChained", {"--engine", "text", "--chain"}, "NORMAL_CBC", true},
        FilterRow{"Vavezodav", {"--engine=vavezodav", "--no-checksum"}, "NORMALM___", false},
        FilterRow{"VavezodavChained",
                  {"--engine", "vavezodav", "--chain", "--checksum"},
                  "NORMALMCBC",
                  true}),
    RowName());

TEST_F(TextFilters, EmptyInputGivesAnEmptyBody) {
    const CliRun run = Run(With({"encrypt-text"}, pw));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kStart + "ChkSum" + CheckStringOf("correct horse") + "NORMAL____" + kEnd);
}

// The settings file chooses engine and chaining when no option does; its
// Binary engine enciphers text with the Text Engine.
TEST_F(TextFilters, SettingsFileChoosesWhatOptionsLeaveOpen) {
    WriteSettings(std::string("\x03\x00\x00\x01\x01\x01\x00\x00\x00", 9));
    EXPECT_THAT(Run(With({"encrypt-text"}, pw), "a b").out, EndsWith("NORMALMCBC" + kEnd));
    const std::string overridden =
        Run(With({"encrypt-text", "--engine", "text", "--no-chain"}, pw), "a b").out;
    EXPECT_EQ(overridden.size(), kStart.size() + 3 + 10 + kEnd.size()) << "no check field";
    EXPECT_THAT(overridden, EndsWith("NORMAL____" + kEnd));
    WriteSettings(std::string("\x02\x00\x00\x01\x00\x01\x01\x00\x00", 9));
    EXPECT_THAT(Run(With({"encrypt-text"}, pw), "a b").out, EndsWith("NORMAL____" + kEnd));

    const CliRun binary = Run(With({"encrypt-text", "--engine", "binary"}, pw), "a b");
    EXPECT_EQ(binary.status, 2);
    EXPECT_EQ(binary.out, "");
}

TEST_F(TextFilters, WrongPasswordWithCheckFieldWritesNothing) {
    const std::string block = Run(With({"encrypt-text"}, pw), "secret plans").out;
    const CliRun run = Run(With({"decrypt-text"}, wrong), block);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "You have provided an incorrect password. Decryption canceled.\n");

    // Without the check field nothing can tell; the text comes out unreadable.
    const std::string unchecked = Run(With({"encrypt-text", "--no-checksum"}, pw), "secret").out;
    const CliRun garbled = Run(With({"decrypt-text"}, wrong), unchecked);
    EXPECT_EQ(garbled.status, 0);
    EXPECT_EQ(garbled.out.size(), 6u);
    EXPECT_NE(garbled.out, "secret");
}

TEST_F(TextFilters, InputWithoutBlockIsRefusedBeforeAnyPassword) {
    // No password option and no terminal: asking would be a usage error.
    const CliRun run = Run({"decrypt-text"}, "just a letter");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "This text block was not encrypted with available selected text modes. Processing "
              "skipped.\n");
}

// The line break after the start marker may have lost its CR on the way.
TEST_F(TextFilters, BlockWithUnixLineBreaksDecrypts) {
    std::string block = Run(With({"encrypt-text", "--chain"}, pw), "first\r\nsecond\r\n").out;
    std::string unix;
    for (const char c : block) {
        if (c != '\r') unix += c;
    }
    const CliRun run = Run(With({"decrypt-text"}, pw), unix);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "first\nsecond\n");
}

TEST_F(TextFilters, KeyFileRoundTrip) {
    const std::string key = keys.Write("key.bin", RandomBytes(4096, 11));
    const std::string mask = PasswordFile("mask\n", "mask");
    const CliRun encrypted =
        Run({"encrypt-text", "--key-file", key, "--password-file", mask}, "under the key file");
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_THAT(encrypted.out, EndsWith("IMPORT____" + kEnd));

    const CliRun decrypted =
        Run({"decrypt-text", "--key-file", key, "--password-file", mask}, encrypted.out);
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(decrypted.out, "under the key file");

    const CliRun noKey = Run(With({"decrypt-text"}, mask), encrypted.out);
    EXPECT_EQ(noKey.status, 1);
    EXPECT_EQ(noKey.out, "");
    EXPECT_EQ(noKey.err, "This text was encrypted with an imported key\n");

    const CliRun otherMask =
        Run({"decrypt-text", "--key-file", key, "--password-file", pw}, encrypted.out);
    EXPECT_EQ(otherMask.status, 1);
    EXPECT_EQ(otherMask.out, "");
}

// A damaged block whose check marker stands after the tag: the body then
// runs on past the tag into the text after it, and decryption gives what the
// desktop's Decrypt Selected Text gives.
TEST_F(TextFilters, CheckMarkerAfterTheTagDecryptsAsTheDesktopDoes) {
    const std::string block = Run(With({"encrypt-text", "--no-checksum"}, pw), "a plain line").out;
    const std::string text =
        "before " + block + " and after ChkSum" + CheckStringOf("correct horse") + " the end";
    const CliRun run = Run(With({"decrypt-text"}, pw), text);
    ASSERT_EQ(run.status, 0) << run.err;

    Session session;
    tw::test::FakeMessageBoxes boxes;
    std::string desktop = text;
    ParseTextBlock(session, boxes, desktop);
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, "correct horse");
    DecryptTextBody(session, desktop);
    EXPECT_EQ(run.out, desktop);
    EXPECT_THAT(run.out, StartsWith("before a plain line"));
}

// A password from the environment is taken before the text, so that the body
// can be deciphered as it arrives, under the mode the settings give; a block
// of another mode decrypts all the same, and what the variable held is
// answered for as when it is taken at the end.
TEST_F(TextFilters, PasswordFromTheEnvironmentIsTakenOnce) {
    // Any bytes but "^~^", which the Vavezodav Engine reads as a space.
    std::string plain = RandomBytes(3 * kStreamBlock + 7, 8);
    for (char& c : plain) {
        if (c == '^') c = '_';
    }
    WriteSettings(std::string("\x03\x00\x00\x01\x01\x01\x00\x00\x00", 9));  // Vavezodav, chained
    for (const auto& options : std::vector<std::vector<std::string>>{
             {}, {"--engine", "text"}, {"--no-chain"}, {"--engine", "text", "--no-chain"}}) {
        std::vector<std::string> args{"encrypt-text"};
        args.insert(args.end(), options.begin(), options.end());
        const std::string block = Run(With(args, pw), plain).out;
        ASSERT_EQ(setenv("TW_TEST_TEXT_PASSWORD", "correct horse", 1), 0);
        const CliRun run = Run({"decrypt-text", "--password-env", "TW_TEST_TEXT_PASSWORD"}, block);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == plain) << options.size();
        EXPECT_EQ(getenv("TW_TEST_TEXT_PASSWORD"), nullptr);
    }
    const std::string block = Run(With({"encrypt-text"}, pw), plain).out;
    ASSERT_EQ(setenv("TW_TEST_TEXT_PASSWORD", "", 1), 0);
    const CliRun empty = Run({"decrypt-text", "--password-env", "TW_TEST_TEXT_PASSWORD"}, block);
    EXPECT_EQ(empty.status, 2);
    EXPECT_THAT(empty.err, HasSubstr("the password is empty"));
    const CliRun unset = Run({"decrypt-text", "--password-env", "TW_TEST_TEXT_PASSWORD"}, block);
    EXPECT_EQ(unset.status, 2);
    EXPECT_THAT(unset.err, HasSubstr("TW_TEST_TEXT_PASSWORD is not set"));
    EXPECT_EQ(unset.out, "");
}

TEST_F(TextFilters, EncryptTextAsksTwiceOnTheTerminal) {
    terminal.available = true;
    terminal.answers = {std::string("typed"), std::string("typed")};
    const CliRun run = Run({"encrypt-text"}, "hi");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(terminal.prompts.size(), 2u);
    EXPECT_THAT(run.out, EndsWith("ChkSum" + CheckStringOf("typed") + "NORMAL____" + kEnd));
}

TEST_F(TextFilters, MacWritesTheSealedBlock) {
    const std::string message = "line one\r\nnul \0 and \xff"s;
    const CliRun run = Run(With({"mac"}, pw), message);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, BuildMacBlock(message, MacCode(message, "correct horse")));
    EXPECT_THAT(run.out, StartsWith("Begin MAC authenticated message>>>\r\nline one"));
    EXPECT_EQ(run.err, "");
}

// A few reads, and more reads than the filter keeps buffers for while the
// code catches up with the output.
TEST_F(TextFilters, MessageLongerThanOneReadIsSealedWhole) {
    for (const std::size_t length : {2 * kStreamBlock + 999, 13 * kStreamBlock + 5}) {
        const std::string message = RandomBytes(length, 22);
        const CliRun run = Run(With({"mac"}, pw), message);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out == BuildMacBlock(message, MacCode(message, "correct horse")));
        const CliRun check = Run(With({"verify"}, pw), run.out);
        EXPECT_EQ(check.status, 0) << check.err;
    }
}

// A marker of the block further on in a long message, inside a later read
// or split between two: the blocks before it may be out, but nothing after
// it, and no code.
TEST_F(TextFilters, AMarkerFurtherOnStopsTheMessageBeforeTheCode) {
    const std::string marker(kMacCodeMarker);
    for (const std::size_t at : {5 * kStreamBlock + 100, 3 * kStreamBlock - 4}) {
        SCOPED_TRACE(at);
        std::string message = RandomBytes(10 * kStreamBlock + 7, 23);
        for (char& c : message) {
            if (c == 'B') c = 'b';  // no marker by chance
        }
        message.replace(at, marker.size(), marker);
        const CliRun run = Run(With({"mac"}, pw), message);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("could never be verified"));
        EXPECT_EQ(run.out.find(kMacCodeMarker), std::string::npos);
        // At most the reads before the one where the marker ends.
        const std::size_t before = (at + marker.size() - 1) / kStreamBlock * kStreamBlock;
        EXPECT_LE(run.out.size(), kMacHeader.size() + 2 + before);
        EXPECT_TRUE(std::string_view(run.out).substr(kMacHeader.size() + 2) ==
                    std::string_view(message).substr(0, run.out.size() - kMacHeader.size() - 2));
    }
}

TEST_F(TextFilters, VerifyTellsIdenticalFromChanged) {
    const std::string block = Run(With({"mac"}, pw), "Pay Bob 100").out;
    const CliRun ok = Run(With({"verify"}, pw), "From: Alice\n" + block + "\nBye");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");
    EXPECT_EQ(ok.err, "MAC comparison identical. Message Authenticated.\n");

    std::string changed = block;
    changed.replace(changed.find("100"), 3, "900");
    for (const auto& [text, file] : {std::pair{changed, pw}, std::pair{block, wrong}}) {
        const CliRun bad = Run(With({"verify"}, file), text);
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, "MAC comparison failure. Questionable message integrity.\n");
    }
}

// verify follows the block while the text is read, and works out the code
// of the message its markers point to as it arrives. Whatever the text, the
// verdict is the one the whole text gives: with a password file (the code
// worked out ahead), on the terminal (worked out at the end), and as the
// desktop's check gives it.
struct VerifyRow {
    const char* name;
    std::string (*text)(const std::string& block, const std::string& other);
};

std::string Stretch(std::size_t length, std::uint32_t seed) {
    std::string s = RandomBytes(length, seed);
    for (char& c : s) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    return s;
}

// Long enough that the markers meet the reads' edges: the follower hears of
// the input 256 KiB at a time.
constexpr std::size_t kRead = std::size_t{1} << 18;

const VerifyRow kVerifyRows[] = {
    {"Alone", [](const std::string& b, const std::string&) { return b; }},
    {"WithTextAround",
     [](const std::string& b, const std::string&) { return "Hi\r\n" + b + "\r\nBye"; }},
    {"Changed",
     [](const std::string& b, const std::string&) {
         std::string t = b;
         t[40] = static_cast<char>(t[40] ^ 1);
         return t;
     }},
    {"SecondHeaderBeforeTheCode",
     [](const std::string& b, const std::string&) {
         return std::string(kMacHeader) + "\r\nan older start\r\n" + b;
     }},
    {"HeaderInsideTheMessage",
     [](const std::string& b, const std::string&) {
         std::string t = b;
         return t.insert(60, std::string(kMacHeader) + "\r\n");
     }},
    {"WordsOnlyBeforeTheCode",
     [](const std::string& b, const std::string&) {
         std::string t = b;
         return t.replace(0, 5, "BEGIN");
     }},
    {"NoHeader",
     [](const std::string& b, const std::string&) { return b.substr(kMacHeader.size() + 2); }},
    {"EndMarkerFirst",
     [](const std::string& b, const std::string&) { return std::string(kMacEndMarker) + b; }},
    {"TwoBlocks", [](const std::string& b, const std::string& o) { return b + "\r\n" + o; }},
    {"OtherBlockFirst", [](const std::string& b, const std::string& o) { return o + "\r\n" + b; }},
    {"NoCodeMarker",
     [](const std::string& b, const std::string&) {
         return b.substr(0, b.find(std::string(kMacCodeMarker)));
     }},
    {"CodeMarkerAcrossARead",
     [](const std::string& b, const std::string&) {
         const std::size_t code = b.find(std::string(kMacCodeMarker));
         return Stretch(kRead - (code + 5) % kRead, 3) + b;
     }},
    {"HeaderAcrossARead",
     [](const std::string& b, const std::string&) { return Stretch(kRead - 10, 4) + b; }},
    {"LineBreakAcrossARead",
     [](const std::string& b, const std::string&) {
         const std::size_t code = b.find(std::string(kMacCodeMarker));
         return Stretch(kRead - (code - 1) % kRead, 5) + b;
     }},
    {"LaterHeaderAfterSomeReads",
     [](const std::string& b, const std::string&) {
         return std::string(kMacHeader) + "\r\n" + Stretch(3 * kRead + 7, 6) + "\r\n" + b;
     }},
};

class VerifyFollowing : public TextFilters, public ::testing::WithParamInterface<VerifyRow> {};

TEST_P(VerifyFollowing, GivesTheVerdictOfTheWholeText) {
    const std::string message = Stretch(3 * kRead + 123, 7);
    const std::string block = Run(With({"mac"}, pw), message).out;
    const std::string other = Run(With({"mac"}, pw), "another message").out;
    const std::string text = GetParam().text(block, other);

    Session session;
    tw::test::ScriptedPasswordRequest request(session);
    request.Queue({"correct horse"});
    const std::optional<bool> desktop = VerifyMacBlock(session, request, text);
    const int expected = desktop && *desktop ? 0 : 1;

    const CliRun fromFile = Run(With({"verify"}, pw), text);
    EXPECT_EQ(fromFile.status, expected) << fromFile.err;
    terminal.available = true;
    terminal.answers = {std::string("correct horse")};
    const CliRun typed = Run({"verify"}, text);
    EXPECT_EQ(typed.status, expected) << typed.err;
    EXPECT_EQ(typed.err, fromFile.err);
    EXPECT_EQ(terminal.prompts.size(), desktop ? 1u : 0u) << "asked only when there is a message";
}

INSTANTIATE_TEST_SUITE_P(Texts, VerifyFollowing, ::testing::ValuesIn(kVerifyRows), RowName());

// decrypt-text looks for the block's markers as the text arrives. Whatever
// stands around the block, and wherever the reads cut it, the output is what
// the desktop's Decrypt Selected Text makes of the whole text.
struct DecryptRow {
    const char* name;
    std::string (*text)(const std::string& block);
};

std::size_t Find(const std::string& text, const std::string& marker) {
    return text.find(marker);
}

// So that text[at] falls on the first byte after a read.
std::string PadTo(std::size_t at, std::uint32_t seed) {
    return Stretch(kRead - at % kRead, seed);
}

const DecryptRow kDecryptRows[] = {
    {"Alone", [](const std::string& b) { return b; }},
    {"TagAndCheckBeforeTheBlock",
     [](const std::string& b) { return "NORMAL____ ChkSumabcde NORMAL_CBC\r\n" + b; }},
    {"StartMarkerTwice",
     [](const std::string& b) { return kStart.substr(0, 19) + " and again " + b; }},
    {"NoStartMarker", [](const std::string& b) { return b.substr(kStart.size()); }},
    {"StartMarkerAcrossARead", [](const std::string& b) { return Stretch(kRead - 7, 11) + b; }},
    {"TagAcrossARead",
     [](const std::string& b) { return PadTo(Find(b, "NORMAL____") + 4, 12) + b; }},
    {"CheckMarkerAcrossARead",
     [](const std::string& b) { return PadTo(Find(b, "ChkSum") + 3, 13) + b; }},
    {"TwoBlocks", [](const std::string& b) { return b + "\r\n" + b; }},
};

class DecryptFollowing : public TextFilters, public ::testing::WithParamInterface<DecryptRow> {};

TEST_P(DecryptFollowing, GivesWhatTheDesktopGives) {
    const std::string plain = Stretch(2 * kRead + 77, 14);
    const std::string block = Run(With({"encrypt-text"}, pw), plain).out;
    const std::string text = GetParam().text(block);

    Session session;
    tw::test::FakeMessageBoxes boxes;
    std::string desktop = text;
    ParseTextBlock(session, boxes, desktop);
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, "correct horse");
    DecryptTextBody(session, desktop);

    const CliRun run = Run(With({"decrypt-text"}, pw), text);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out == desktop) << run.out.size() << " and " << desktop.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Texts, DecryptFollowing, ::testing::ValuesIn(kDecryptRows), RowName());

TEST_F(TextFilters, EmptyPasswordSealsWithTheFallbackKey) {
    const std::string empty = PasswordFile("\n", "empty");
    const CliRun sealed = Run(With({"mac"}, empty), "note");
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    EXPECT_EQ(sealed.out, BuildMacBlock("note", MacCode("note", MacFallbackKey())));
    EXPECT_EQ(Run(With({"verify"}, empty), sealed.out).status, 0);
    EXPECT_EQ(Run(With({"verify"}, pw), sealed.out).status, 1);
}

TEST_F(TextFilters, NothingToSealOrCheckAsksNothing) {
    const CliRun mac = Run({"mac"}, "");
    EXPECT_EQ(mac.status, 1);
    EXPECT_EQ(mac.out, "");
    EXPECT_THAT(mac.err, HasSubstr("empty"));

    const CliRun verify = Run({"verify"}, "no block here");
    EXPECT_EQ(verify.status, 1);
    EXPECT_THAT(verify.err, HasSubstr("no MAC authenticated message"));
    EXPECT_TRUE(terminal.prompts.empty());

    EXPECT_EQ(Run({"mac", "--key-file", pw}, "x").status, 2);
    EXPECT_EQ(Run(With({"encrypt-text", "file.txt"}, pw), "x").status, 2);
}

}  // namespace
}  // namespace tw::cli::test
