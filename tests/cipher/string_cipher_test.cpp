/*
 * Checks two ciphers on strings: one turns printable text into other printable text under a key,
 * the other scrambles file names behind a {FE} marker. Both rewrite the string in place and leave
 * a generator state that the known-answer rows compare along with the text. Those rows catch a
 * change that a round trip would miss, because both directions could change together and still
 * undo each other. The file-name tests work through a session held by their fixture, whose
 * password and option have to be set before a name is run.
 */
#include "cipher/string_cipher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "session/session.h"

namespace tw {
namespace {

// Known answers worked out by hand-following the generator in a separate
// script (Python), not with this program's code.
struct ShortStringCase {
    const char* name;
    std::string plain;
    std::string key;
    std::string cipher;
    // Belongs to the enciphering call alone: the test reads it before it deciphers.
    std::uint32_t stateAfter;
};

class CipherShortStringKnown : public ::testing::TestWithParam<ShortStringCase> {};

TEST_P(CipherShortStringKnown, EnciphersAndDeciphers) {
    const auto& row = GetParam();
    RandomGenerator g;
    g.state = 999;  // reseeded from the key: what was there does not matter
    std::string text = row.plain;
    CipherShortString(g, text, row.key, "encrypt");
    EXPECT_EQ(text, row.cipher);
    EXPECT_EQ(g.state, row.stateAfter);
    CipherShortString(g, text, row.key, "decrypt");
    EXPECT_EQ(text, row.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CipherShortStringKnown,
    ::testing::Values(ShortStringCase{"Greeting", "Hello, World!", "secret", "'K9>W*d#\"iLpr",
                                      1025797486u},
                      ShortStringCase{"Admin", "admin", "Tarnwheel", "EKJM\\", 325095483u},
                      ShortStringCase{"OneByteKey", "~ ~", "A", "cJs", 517388472u}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CipherShortString, MapsEveryPrintableOntoPrintableAndBack) {
    // The 95 characters from 32 to 126; the text below holds them twice, 190 in all, so each is
    // enciphered at two different places.
    std::string all;
    for (int c = 32; c <= 126; ++c) all += static_cast<char>(c);
    RandomGenerator g;
    std::string text = all + all;
    // The middle byte of the key is above 127, yet the result must still stay within 32 to 126.
    CipherShortString(g, text, "k\xE9y", "encrypt");
    for (const char c : text) EXPECT_TRUE(c >= 32 && c <= 126) << int(c);
    const std::string once = text;
    // A word other than "encrypt" selects deciphering here, not an error.
    CipherShortString(g, text, "k\xE9y", "anything but encrypt");
    EXPECT_EQ(text, all + all);
    // This is the third call on one generator, so equal output shows that no state carries over
    // from the earlier two.
    std::string again = all + all;
    CipherShortString(g, again, "k\xE9y", "encrypt");
    EXPECT_EQ(again, once);
}

// --- File-name scrambling --------------------------------------------------

class ScrambleFileNameTest : public ::testing::Test {
  protected:
    // Takes the name by value because the scrambler rewrites its argument, and reads the option at
    // each call, so a test may switch it between two runs.
    std::string Run(std::string name, const char* operation) {
        ScrambleFileName(session_, name, operation, IsOn(session_.settings.scrambleNames));
        return name;
    }
    Session session_;
};

struct ScrambleCase {
    const char* name;
    std::string password;
    std::string plain;
    std::string scrambled;
    std::uint32_t stateAfter;
};

class ScrambleFileNameKnown : public ScrambleFileNameTest,
                              public ::testing::WithParamInterface<ScrambleCase> {};

TEST_P(ScrambleFileNameKnown, ScramblesWithTheMarkerAndRestoresLowerCase) {
    const auto& row = GetParam();
    session_.settings.scrambleNames = 1;
    session_.context.password = row.password;
    EXPECT_EQ(Run(row.plain, "encrypt"), row.scrambled);
    EXPECT_EQ(session_.generator.state, row.stateAfter);

    std::string lowered = row.plain;
    // The cast matters for bytes above 127: where char is signed they are negative, and tolower is
    // undefined for negative values other than EOF.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    session_.settings.scrambleNames = 0;  // restoring does not depend on the option
    // The next call lower-cases the marker first.
    EXPECT_EQ(Run(row.scrambled, "decrypt"), lowered);
}

// Letters become letters and digits become digits: in the first row "report" turns into "tjxvua"
// and 2024 into 7199. Capitals are lost before scrambling, so restoring gives "report
// 2024-q3.txt".
INSTANTIATE_TEST_SUITE_P(
    Examples, ScrambleFileNameKnown,
    ::testing::Values(ScrambleCase{"Report", "pass", "Report 2024-Q3.TXT", "{FE}tjxvua 7199-t2.wgw",
                                   999230275u},
                      // Dots, spaces, hyphens and underscores keep their places.
                      ScrambleCase{"Punctuation", "K", "a.b_c d-9", "{FE}k.c_f k-4", 2322095734u}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ScrambleFileNameTest, OptionOffOnlyLowerCasesAndSeedsFromThePassword) {
    session_.context.password = "Zebra";
    session_.settings.scrambleNames = 0;
    EXPECT_EQ(Run("MyFile.TXT", "encrypt"), "myfile.txt");
    // The state is the first byte of the password, 90 for 'Z'.
    EXPECT_EQ(session_.generator.state, static_cast<std::uint32_t>('Z'));
    session_.settings.scrambleNames = 2;  // only exactly 1 is on
    EXPECT_EQ(Run("MyFile.TXT", "encrypt"), "myfile.txt");
}

TEST_F(ScrambleFileNameTest, DecryptWithoutLeadingMarkerOnlyLowerCases) {
    session_.context.password = "pw";
    // The marker counts only at the very start; in the middle of a name it is ordinary text and is
    // lower-cased with the rest.
    EXPECT_EQ(Run("Data{FE}X.bin", "decrypt"), "data{fe}x.bin");
    EXPECT_EQ(Run("PLAIN.DOC", "decrypt"), "plain.doc");
}

TEST_F(ScrambleFileNameTest, BytesAbove127AreLeftAlone) {
    session_.context.password = "pw";
    session_.settings.scrambleNames = 1;
    const std::string name = "caf\xC3\xA9 \xE2\x82\xAC.txt";
    const std::string scrambled = Run(name, "encrypt");
    // The marker adds four bytes, 13 to 17 here. This has to be an ASSERT, as the loop reads at k
    // + 4 and would run past a shorter result.
    ASSERT_EQ(scrambled.size(), name.size() + 4);
    for (std::size_t k = 0; k < name.size(); ++k) {
        if (static_cast<unsigned char>(name[k]) >= 128) {
            EXPECT_EQ(scrambled[k + 4], name[k]);
        }
    }
    // The name has no capitals, so it comes back exactly.
    EXPECT_EQ(Run(scrambled, "decrypt"), name);
}

TEST_F(ScrambleFileNameTest, RoundTripsManyNamesAndPasswords) {
    session_.settings.scrambleNames = 1;
    // The empty name scrambles to the bare marker, and "{fe}" looks like a marker itself, so
    // restoring must strip one marker and no more.
    const std::string names[] = {"", "a", "0", "zzzz9999", "README", "x-1_2 3.tar.gz", "{fe}"};
    const std::string passwords[] = {"p", "long password with spaces", "\xFF\x01", "12345678"};
    for (const auto& password : passwords) {
        session_.context.password = password;
        for (const auto& name : names) {
            std::string lowered = name;
            for (char& c : lowered) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            const std::string scrambled = Run(name, "encrypt");
            EXPECT_EQ(scrambled.substr(0, 4), "{FE}");
            EXPECT_EQ(Run(scrambled, "decrypt"), lowered) << name << " / " << password;
        }
    }
}

}  // namespace
}  // namespace tw
