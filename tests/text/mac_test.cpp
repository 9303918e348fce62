#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/row_name.h"
#include "tests/support/scripted_password_request.h"
#include "tests/support/temp_dir.h"
#include "text/mac.h"
#include "text/mac_block.h"

namespace tw {
namespace {

// A hex digest written the way codes are: each byte in decimal, no leading
// zeros, no separators.
std::string DecimalBytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out += std::to_string(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

struct KnownCode {
    const char* name;
    std::string key;
    std::string message;
    std::string digestHex;
};

class MacKnownAnswers : public testing::TestWithParam<KnownCode> {};

TEST_P(MacKnownAnswers, IsHmacSha256InDecimalBytes) {
    const KnownCode& v = GetParam();
    EXPECT_EQ(MacCode(v.message, v.key), DecimalBytes(v.digestHex));
}

// HMAC-SHA-256 test cases 1, 2 and 6 of RFC 4231; the last has a key longer
// than the hash's block, as a long password is.
INSTANTIATE_TEST_SUITE_P(
    Rfc4231, MacKnownAnswers,
    testing::Values(KnownCode{"Case1", std::string(20, '\x0b'), "Hi There",
                              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
                    KnownCode{"Case2", "Jefe", "what do ya want for nothing?",
                              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
                    KnownCode{"Case6LongKey", std::string(131, '\xaa'),
                              "Test Using Larger Than Block-Size Key - Hash Key First",
                              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"}),
    test::RowName{});

TEST(MacCode, ZeroByteIsWrittenAsOneDigit) {
    // 0x00 and 0x0a in the digest become "0" and "10", never "00" or "010".
    EXPECT_EQ(DecimalBytes("000a"), "010");
    for (std::uint32_t seed = 0; seed < 64; ++seed) {
        const std::string code = MacCode(test::RandomBytes(seed, seed), "pw");
        EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) << code;
        EXPECT_GE(code.size(), 32u);
        EXPECT_LE(code.size(), 96u);
    }
}

// Every byte of the message counts: lengths around the old 500-character and
// fold boundaries, odd ones among them, and the last character of each.
TEST(MacCode, ChangeAtAnyPositionChangesTheCode) {
    for (const std::size_t length : {1u, 2u, 17u, 267u, 268u, 500u, 501u, 1001u}) {
        const std::string message = test::RandomBytes(length, static_cast<std::uint32_t>(length));
        const std::string code = MacCode(message, "secret");
        for (std::size_t i = 0; i < length; ++i) {
            std::string changed = message;
            changed[i] = static_cast<char>(changed[i] ^ 0x01);
            ASSERT_NE(MacCode(changed, "secret"), code) << "length " << length << " position " << i;
        }
        EXPECT_NE(MacCode(message + "x", "secret"), code);
        EXPECT_NE(MacCode(message.substr(0, length - 1), "secret"), code);
        EXPECT_NE(MacCode(message, "secreT"), code);
    }
}

TEST(MacFallbackKey, HasSevenCharacters) {
    EXPECT_EQ(MacFallbackKey().size(), 7u);
}

class ComputeMacTest : public testing::Test {
  protected:
    Session session;
    test::ScriptedPasswordRequest request{session};
};

TEST_F(ComputeMacTest, UsesTheTypedPasswordAndIgnoresAKeyFile) {
    // The dialog left a key file chosen beside the typed password.
    request.Queue({"typed", "/nonexistent/key"});
    EXPECT_EQ(ComputeMac(session, request, "hello"), MacCode("hello", "typed"));
    EXPECT_EQ(request.showCount, 1);
    EXPECT_EQ(session.context.password, "typed");
    EXPECT_TRUE(session.context.useKeyFile);
}

// No password (nothing typed, or Cancel): the fallback key takes its place and
// stays the password until the next dialog.
TEST_F(ComputeMacTest, EmptyPasswordFallsBackAndKeepsTheFallback) {
    const std::string fallback(MacFallbackKey());
    EXPECT_EQ(ComputeMac(session, request, "hello"), MacCode("hello", fallback));
    EXPECT_EQ(session.context.password, fallback);

    // The schedule is built over that password with the text parameters.
    EXPECT_EQ(session.schedule.params, TextParams);
    KeySchedule expected;
    expected.params = TextParams;
    RandomGenerator g;
    BuildKeySchedule(expected, g, fallback);
    EXPECT_EQ(session.schedule.table, expected.table);
    EXPECT_EQ(session.generator.state, g.state);
}

TEST(MacBlock, IsWrittenFieldByField) {
    EXPECT_EQ(BuildMacBlock("line one\r\nline two", "1234"),
              "Begin MAC authenticated message>>>\r\nline one\r\nline two\r\n"
              "Begin MAC>>>1234<<<End MAC");
    EXPECT_EQ(BuildMacBlock("", ""),
              "Begin MAC authenticated message>>>\r\n\r\nBegin MAC>>><<<End MAC");
}

struct SealedCase {
    const char* name;
    std::string text;
    std::string message;
    std::string code;
};

class MacBlockFinding : public testing::TestWithParam<SealedCase> {};

TEST_P(MacBlockFinding, FindsMessageAndStoredCode) {
    const SealedMessage found = FindSealedMessage(GetParam().text);
    EXPECT_EQ(found.message, GetParam().message);
    EXPECT_EQ(found.storedCode, GetParam().code);
}

const std::string kHead = "Begin MAC authenticated message>>>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Texts, MacBlockFinding,
    testing::Values(
        SealedCase{"WholeBlock", kHead + "hi\r\nthere\r\nBegin MAC>>>987<<<End MAC", "hi\r\nthere",
                   "987"},
        SealedCase{"TextAroundIgnored",
                   "before\r\n" + kHead + "msg\r\nBegin MAC>>>12<<<End MAC\r\nafter", "msg", "12"},
        SealedCase{"EmptyMessage", kHead + "\r\nBegin MAC>>>12<<<End MAC", "", "12"},
        // Without the header the message would start at position 30: the
        // line break before the code marker keeps it empty here.
        SealedCase{"NoHeader", "msg\r\nBegin MAC>>>12<<<End MAC", "", "12"},
        // Without the code marker the message count is negative, so empty;
        // the code runs from position 12 to before the end marker.
        SealedCase{"NoCodeMarker", kHead + "msg<<<End MAC", "", "uthenticated message>>>\r\nmsg"},
        // Without the end marker the code count is negative.
        SealedCase{"NoEndMarker", kHead + "msg\r\nBegin MAC>>>12", "msg", ""},
        SealedCase{"NoMarkers", "just some text", "", ""},
        // Only the first code marker counts, even one inside the message, which
        // then leaves no message before it.
        SealedCase{"MarkerInMessage", kHead + "a Begin MAC>>>b\r\nBegin MAC>>>1<<<End MAC", "",
                   "b\r\nBegin MAC>>>1"},
        // Text in front that mentions the header's words, or holds a whole
        // header, takes no part: the header is the one before the code marker.
        SealedCase{"HeaderWordsInFront",
                   "Re: MAC authenticated mail\r\n" + kHead + "msg\r\nBegin MAC>>>12<<<End MAC",
                   "msg", "12"},
        SealedCase{"WholeHeaderInFront",
                   kHead + "no code here\r\n" + kHead + "msg\r\nBegin MAC>>>12<<<End MAC", "msg",
                   "12"},
        // The message itself may mention the words.
        SealedCase{"HeaderWordsInMessage",
                   kHead + "this is MAC authenticated\r\nBegin MAC>>>12<<<End MAC",
                   "this is MAC authenticated", "12"}),
    test::RowName{});

struct Unsealable {
    const char* name;
    std::string message;
    const char* marker;
};

class MacSealRefusalTest : public testing::TestWithParam<Unsealable> {};

// A message holding a marker would be cut at it when read back, so sealing
// it would hand out a code that never checks.
TEST_P(MacSealRefusalTest, RefusesAMessageThatHoldsAMarker) {
    const auto refusal = MacSealRefusal(GetParam().message);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_THAT(*refusal, testing::HasSubstr(GetParam().marker));
    EXPECT_THAT(*refusal, testing::HasSubstr("could never be verified"));
}

INSTANTIATE_TEST_SUITE_P(
    Markers, MacSealRefusalTest,
    testing::Values(Unsealable{"CodeMarker", "see Begin MAC>>> here", "Begin MAC>>>"},
                    Unsealable{"EndMarker", "ends <<<End MAC", "<<<End MAC"},
                    Unsealable{"Header", "Begin MAC authenticated message>>>\r\nold",
                               "Begin MAC authenticated message>>>"}),
    [](const testing::TestParamInfo<Unsealable>& row) { return std::string(row.param.name); });

TEST(MacSealRefusal, OrdinaryTextMaySealAndMentionTheWords) {
    EXPECT_FALSE(MacSealRefusal("Pay Bob 100. This is MAC authenticated.").has_value());
    EXPECT_FALSE(MacSealRefusal("").has_value());
}

class VerifyMac : public testing::Test {
  protected:
    std::string Seal(const std::string& message, const std::string& password) {
        request.Queue({password});
        return BuildMacBlock(message, ComputeMac(session, request, message));
    }
    std::optional<bool> Check(const std::string& text, const std::string& password) {
        request.Queue({password});
        return VerifyMacBlock(session, request, text);
    }

    Session session;
    test::ScriptedPasswordRequest request{session};
};

TEST_F(VerifyMac, SealedBlockChecksAndAnyChangeFails) {
    const std::string message = "Pay Bob 100.\r\nSigned, Alice.";
    const std::string block = Seal(message, "pw");
    EXPECT_EQ(Check(block, "pw"), true);
    EXPECT_EQ(Check("> quoted\r\n" + block + "\r\n> more", "pw"), true);
    EXPECT_EQ(Check("Subject: MAC authenticated\r\n" + block, "pw"), true);

    EXPECT_EQ(Check(block, "other"), false);
    std::string changed = block;
    changed[kHead.size() + message.size() - 1] = ',';  // the last character of the message
    EXPECT_EQ(Check(changed, "pw"), false);
    changed = block;
    changed.insert(kHead.size() + 4, "\r\n");  // a line break gained in transit
    EXPECT_EQ(Check(changed, "pw"), false);
    changed = block;
    changed.erase(kHead.size() + 12, 2);  // and one lost
    EXPECT_EQ(Check(changed, "pw"), false);
    changed = block;
    changed[changed.size() - 11] = changed[changed.size() - 11] == '0' ? '1' : '0';  // the code
    EXPECT_EQ(Check(changed, "pw"), false);
}

TEST_F(VerifyMac, NoPasswordOnBothSidesChecks) {
    const std::string block = Seal("unsigned note", "");
    EXPECT_EQ(Check(block, ""), true);
    EXPECT_EQ(Check(block, "typed"), false);
    EXPECT_EQ(Check(block, std::string(MacFallbackKey())), true);
}

TEST_F(VerifyMac, NothingToCheckAsksNothing) {
    EXPECT_EQ(Check("no markers at all", "pw"), std::nullopt);
    EXPECT_EQ(Check(kHead + "\r\nBegin MAC>>>1<<<End MAC", "pw"), std::nullopt);
    EXPECT_EQ(request.showCount, 0);
}

}  // namespace
}  // namespace tw
