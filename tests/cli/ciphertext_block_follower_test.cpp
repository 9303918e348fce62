// decrypt-text deciphers a block's body while the text arrives, under a mode
// it can only guess until the tag at the end has come. Whatever the guess,
// the arrangement of the text and the pieces it arrives in, the result is
// what the desktop's Decrypt Selected Text makes of the whole text, and a
// wrong guess leaves the text exactly as it was read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cipher/key_schedule.h"
#include "cli/ciphertext_block_follower.h"
#include "cli_fixture.h"
#include "tests/support/fake_message_boxes.h"
#include "text/ciphertext_block.h"

namespace tw::cli::test {
namespace {

using tw::test::RandomBytes;

constexpr const char* kPassword = "correct horse";

struct Mode {
    const char* name;
    EncodingFormat format;
    bool chained;
};

constexpr Mode kModes[] = {
    {"Text", EncodingFormat::Ascii, false},
    {"TextChained", EncodingFormat::Ascii, true},
    {"Vavezodav", EncodingFormat::Mail, false},
    {"VavezodavChained", EncodingFormat::Mail, true},
};

// Words, spaces, line breaks, a tab, high bytes, and the block's own markers:
// once deciphered ahead, those stand in the body, where the tag is looked for.
std::string Plain(std::size_t length, std::uint32_t seed) {
    std::string s = RandomBytes(length, seed);
    for (char& c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b % 7 == 0) {
            c = ' ';
        } else if (b % 53 == 0) {
            c = '\n';
        } else if (b <= 250) {
            c = static_cast<char>('a' + b % 26);
        }
    }
    const std::string markers = "NORMAL_CBC ChkSum NORMALM___ Begin ciphertext>>>\t";
    if (s.size() > 2 * markers.size()) s.replace(s.size() / 2, markers.size(), markers);
    return s;
}

std::string Block(const std::string& plain, const Mode& mode, bool check) {
    Session session;
    session.settings = SettingsRecord::Defaults();
    session.settings.appendChecksum = check ? 1 : 0;
    session.context.encodingFormat = mode.format;
    session.context.chained = mode.chained;
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, kPassword);
    std::string block = plain;
    EncryptTextBlock(session, block);
    return block;
}

// What the desktop makes of the whole text; nullopt where it would not
// decrypt it here (no tag, or a key file's).
std::optional<std::string> Desktop(std::string text) {
    Session session;
    tw::test::FakeMessageBoxes boxes;
    ParseTextBlock(session, boxes, text);
    if (session.context.encodingFormat == EncodingFormat::Nonencoded ||
        session.context.useKeyFile) {
        return std::nullopt;
    }
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, kPassword);
    DecryptTextBody(session, text);
    return text;
}

CiphertextBlockFollower::Trial TrialOf(const Mode& mode, const char* password) {
    CiphertextBlockFollower::Trial trial;
    trial.schedule.params = TextParams;
    RandomGenerator generator;
    BuildKeySchedule(trial.schedule, generator, password);
    trial.format = mode.format;
    trial.chained = mode.chained;
    return trial;
}

struct Followed {
    std::optional<std::string> out;  // nullopt where the command would write nothing
    std::size_t ahead = 0;           // characters deciphered ahead
    // Whether the text was as it came when the body was to be read from it
    // or deciphered in the end.
    bool asItCame = true;
};

// The text arrives in pieces of the sizes given (the last repeated); every
// few pieces it moves, as a growing mapping does. Then what decrypt-text does
// with the layout, the password and the body.
Followed Follow(const std::string& text, std::optional<CiphertextBlockFollower::Trial> trial,
                const std::vector<std::size_t>& pieces) {
    CiphertextBlockFollower follower(std::move(trial));
    auto buffer = std::make_unique<char[]>(text.size() + 1);
    std::size_t size = 0;
    for (std::size_t k = 0; size < text.size(); ++k) {
        if (k % 5 == 4) {
            follower.Moving();
            auto moved = std::make_unique<char[]>(text.size() + 1);
            std::memcpy(moved.get(), buffer.get(), size);
            buffer = std::move(moved);
        }
        const std::size_t n = std::min(pieces[std::min(k, pieces.size() - 1)], text.size() - size);
        std::memcpy(buffer.get() + size, text.data() + size, n);
        size += n;
        follower.Arrived(std::string_view(buffer.get(), size));
    }
    follower.Moving();
    char* const data = buffer.get();
    const std::string_view view(data, size);

    Followed result;
    const TextBlockLayout layout = follower.Layout(view);
    Session session;
    ApplyTextBlockMode(session.context, layout);
    if (session.context.encodingFormat == EncodingFormat::Nonencoded) return result;
    follower.Settle(session.context, data);
    if (session.context.useKeyFile) {
        // The key file's index sequence is read from the body as it came.
        result.asItCame = view == text;
        return result;
    }
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, kPassword);
    std::string suffix;
    std::string_view after = view.substr(layout.suffixBegin);
    if (layout.bodyEnd > layout.suffixBegin) {
        suffix = after;
        after = suffix;
    }
    std::string out(view.substr(0, layout.prefixEnd));
    TextBodyDecipher decipher = follower.Decipher(session, data, layout);
    result.ahead = follower.decipheredAhead();
    result.asItCame = view == text;
    while (!decipher.Done()) out += decipher.Next(1000);
    out += after;
    result.out = out;
    return result;
}

struct ArrangementRow {
    const char* name;
    std::string (*text)(const std::string& block, const std::string& other);
    bool bodyAhead;  // whether most of the body can be deciphered ahead
};

std::string WithoutCheckField(std::string b) {
    const std::size_t c = b.find("ChkSum");
    return c == std::string::npos ? b : b.erase(c, 11);
}

const ArrangementRow kArrangements[] = {
    {"Alone", [](const std::string& b, const std::string&) { return b; }, true},
    {"Quoted", [](const std::string& b, const std::string&) { return "Quoted:\n" + b + "\n-- \n"; },
     true},
    {"TagsAndCheckBeforeTheBlock",
     [](const std::string& b, const std::string&) {
         return "NORMAL____ ChkSumabcde NORMAL_CBC IMPORTMCBC NORMALMCBC\r\n" + b;
     },
     true},
    {"StartMarkerTwice",
     [](const std::string& b, const std::string&) { return "Begin ciphertext>>> and " + b; },
     false},
    {"NoStartMarker", [](const std::string& b, const std::string&) { return b.substr(21); }, false},
    {"UnixLineBreak",
     [](const std::string& b, const std::string&) { return b.substr(0, 19) + b.substr(20); }, true},
    {"CheckMarkerAfterTheTag",
     [](const std::string& b, const std::string&) {
         const std::size_t c = b.find("ChkSum");
         return c == std::string::npos ? b : WithoutCheckField(b) + " " + b.substr(c, 11) + "!";
     },
     true},
    {"SecondBlockOfAnotherMode",
     [](const std::string& b, const std::string& other) { return b + "\r\n" + other; }, true},
    {"ImportTag",
     [](const std::string& b, const std::string&) {
         std::string t = b;
         const std::size_t at = t.find("NORMAL");
         return at == std::string::npos ? t : t.replace(at, 6, "IMPORT");
     },
     true},
    {"EmptyBody",
     [](const std::string& b, const std::string&) {
         return b.substr(0, 21) + b.substr(b.size() - 27);
     },
     false},
    {"NoTag", [](const std::string& b, const std::string&) { return b.substr(0, b.size() - 27); },
     false},
};

class Following : public ::testing::TestWithParam<ArrangementRow> {};

TEST_P(Following, GivesWhatTheDesktopGivesUnderAnyTrial) {
    const ArrangementRow& row = GetParam();
    const std::vector<std::vector<std::size_t>> splits = {
        {1}, {7}, {3, 1000}, {4096 + 3}, {100000}};
    for (const Mode& mode : kModes) {
        for (const bool check : {true, false}) {
            const std::string plain = Plain(2500, check ? 3u : 4u);
            const std::string other = Block(Plain(300, 5), kModes[(&mode - kModes + 1) % 4], true);
            const std::string text = row.text(Block(plain, mode, check), other);
            const std::optional<std::string> desktop = Desktop(text);
            // The mode the whole text turns out to be of.
            const BlockMode* found = LocateTextBlock(text).mode;
            struct TrialCase {
                const char* name;
                std::optional<CiphertextBlockFollower::Trial> trial;
                bool right;  // of the text's mode and password
            };
            std::vector<TrialCase> trials;
            trials.push_back({"none", std::nullopt, false});
            for (const Mode& guess : kModes) {
                const bool right = found != nullptr && !found->imported &&
                                   found->format == guess.format && found->chained == guess.chained;
                trials.push_back({guess.name, TrialOf(guess, kPassword), right});
            }
            trials.push_back({"wrong password", TrialOf(mode, "wrong horse"), false});
            for (const TrialCase& trial : trials) {
                for (const auto& split : splits) {
                    SCOPED_TRACE(std::string(mode.name) + (check ? " with check" : "") +
                                 ", trial " + trial.name + ", pieces of " +
                                 std::to_string(split.back()));
                    const Followed followed = Follow(text, trial.trial, split);
                    EXPECT_TRUE(followed.out == desktop);
                    if (!trial.right) {
                        EXPECT_TRUE(followed.asItCame);
                    } else if (row.bodyAhead) {
                        // The body up to its last few characters was deciphered
                        // while it arrived, and kept.
                        EXPECT_GT(followed.ahead, plain.size() / 2);
                        EXPECT_FALSE(followed.asItCame);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Following, ::testing::ValuesIn(kArrangements), RowName());

}  // namespace
}  // namespace tw::cli::test
