// Our SHA-256 and HMAC-SHA-256 by each path this processor runs, against
// libsodium's over many lengths, keys and ways of cutting the message, and
// against the published test cases.

#include <gtest/gtest.h>
#include <sodium.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"
#include "text/hmac_sha256.h"
#include "text/sha256.h"

namespace tw {
namespace {

struct PathRow {
    const char* name;
    Sha256Path path;
};

// Both paths are listed whatever the processor; the tests check availability at run time and skip,
// so a path not taken still shows in the results.
const PathRow kPaths[] = {{"Portable", Sha256Path::Portable},
                          {"ShaExtensions", Sha256Path::ShaExtensions}};

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t k = 0; k < size; ++k) {
        // High four bits first, so the byte 0xAF becomes "af".
        hex += digits[bytes[k] >> 4];
        hex += digits[bytes[k] & 0xF];
    }
    return hex;
}

std::string Hex(const Sha256Digest& d) {
    return Hex(d.data(), d.size());
}

const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string SodiumHmac(const std::string& key, const std::string& message) {
    // The streaming interface takes a key of any length, whereas libsodium's one-call form expects
    // exactly 32 bytes.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, Bytes(key), key.size());
    crypto_auth_hmacsha256_update(&state, Bytes(message), message.size());
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, digest);
    return Hex(digest, sizeof digest);
}

std::string SodiumHash(const std::string& message) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, Bytes(message), message.size());
    return Hex(digest, sizeof digest);
}

class Sha256Paths : public testing::TestWithParam<PathRow> {
  protected:
    void SetUp() override {
        // sodium_init returns 1 when the library is already initialised, as happens from the
        // second test on, so only a negative result is a failure.
        ASSERT_GE(sodium_init(), 0);
        if (!Sha256PathAvailable(GetParam().path)) {
            // A skip in SetUp keeps the test body from running, so Hash and Hmac are not called
            // with an unavailable path.
            GTEST_SKIP() << "this processor cannot take the path";
        }
    }

    std::string Hash(const std::string& message) const {
        Sha256 hash(Sha256CompressOf(GetParam().path));
        hash.Update(Bytes(message), message.size());
        return Hex(hash.Final());
    }

    std::string Hmac(const std::string& key, const std::vector<std::string_view>& pieces) const {
        HmacSha256 hmac(key, GetParam().path);
        // Each piece gets its own Update call, empty ones included, so the cuts reach the code
        // under test instead of being joined first.
        for (const std::string_view piece : pieces) hmac.Update(piece);
        return Hex(hmac.Final());
    }
};

// Every length up to a few blocks, so the padding meets every place in a
// block and spills into a second one, and a few long messages.
TEST_P(Sha256Paths, SameAsLibsodiumForEveryLength) {
    std::vector<std::size_t> lengths;
    // SHA-256 padding needs one marker byte and an eight-byte length: a 55-byte message still fits
    // one 64-byte block, while 56 bytes spill into a second.
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    // None of these is a multiple of 64: 1000 leaves 40 bytes in the last block, 4103 leaves 7 and
    // 1048589 leaves 13.
    for (const std::size_t n : {1000u, 4096u + 7u, (1u << 20) + 13u}) lengths.push_back(n);
    // HMAC pads a key of up to 64 bytes with zeros and hashes a longer one first, so 63, 64 and 65
    // bytes test both sides of that limit.
    const std::string keys[] = {"",
                                "k",
                                "Jefe",
                                std::string(32, 'x'),
                                test::RandomBytes(63, 1),
                                test::RandomBytes(64, 2),
                                test::RandomBytes(65, 3),
                                std::string(131, '\xaa'),
                                test::RandomBytes(300, 4)};
    for (const std::size_t n : lengths) {
        // Seeding with the length makes the message for a failing length easy to rebuild.
        const std::string message = test::RandomBytes(n, static_cast<std::uint32_t>(n));
        ASSERT_EQ(Hash(message), SodiumHash(message)) << "length " << n;
        for (const std::string& key : keys) {
            ASSERT_EQ(Hmac(key, {message}), SodiumHmac(key, message))
                << "length " << n << ", key of " << key.size() << " bytes";
        }
    }
}

// However the message is cut (empty pieces, single bytes, pieces that end
// inside a block or on its edge, long ones), the code is that of the whole.
TEST_P(Sha256Paths, AnyCutGivesTheCodeOfTheWhole) {
    // A constant seed lets a failing trial be repeated with the same build.
    std::mt19937 random(21);
    for (int trial = 0; trial < 200; ++trial) {
        // Key lengths run from 0 to 149, so both padded and hashed keys occur.
        const std::string key =
            test::RandomBytes(random() % 150, static_cast<std::uint32_t>(random()));
        const std::string message =
            test::RandomBytes(random() % 5000, static_cast<std::uint32_t>(random()));
        std::vector<std::string_view> pieces;
        // An empty piece leaves the position unchanged, and the loop goes on until other draws use
        // up the message. An empty message yields no pieces, so Hmac goes straight to Final.
        for (std::size_t at = 0; at < message.size();) {
            const std::uint32_t kind = random() % 4;
            // Kind 0 is an empty piece, kind 1 has 0 to 2 bytes, kind 2 has 0, 1, 64, 65, 128 or
            // 129 bytes to land on or just past a block edge, and kind 3 has up to 1499.
            std::size_t n = kind == 0   ? 0
                            : kind == 1 ? random() % 3
                            : kind == 2 ? 64 * (random() % 3) + (random() % 2)
                                        : random() % 1500;
            // With 100 bytes left, a draw of 129 becomes 100, so the position ends exactly at the
            // message's size.
            n = std::min(n, message.size() - at);
            // The pieces are views into the message, which must stay alive and unchanged until
            // they have been hashed.
            pieces.push_back(std::string_view(message).substr(at, n));
            at += n;
        }
        ASSERT_EQ(Hmac(key, pieces), SodiumHmac(key, message)) << "trial " << trial;
    }
}

std::string PathName(const testing::TestParamInfo<PathRow>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, Sha256Paths, testing::ValuesIn(kPaths), PathName);

// RFC 4231, every HMAC-SHA-256 test case. Case 5 publishes only the first 128
// bits of its code.
struct KnownAnswer {
    std::string name;
    // Left empty in the table of cases and filled in for each path when the rows are built.
    Sha256Path path;
    std::string key;
    std::string message;
    // Lower-case hex, as Hex writes it; it may hold just the start of the code.
    std::string codeHex;
};

std::vector<KnownAnswer> KnownAnswers() {
    std::string counting;
    // Builds the 25 bytes 0x01 to 0x19, the key of Case4.
    for (char c = 1; c <= 25; ++c) counting += c;
    const std::vector<KnownAnswer> cases = {
        {"Case1",
         {},
         std::string(20, '\x0b'),
         "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Case2",
         {},
         "Jefe",
         "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"Case3",
         {},
         std::string(20, '\xaa'),
         std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"Case4",
         {},
         counting,
         std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"Case5Truncated",
         {},
         std::string(20, '\x0c'),
         "Test With Truncation",
         "a3b6167473100ee06e0c796c2955552b"},
        {"Case6LongKey",
         {},
         std::string(131, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"Case7LongKeyAndMessage",
         {},
         std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    std::vector<KnownAnswer> rows;
    for (const PathRow& path : kPaths) {
        // Takes a copy, because each path needs its own name and path value: seven cases on two
        // paths give 14 rows, from "Portable_Case1" to "ShaExtensions_Case7LongKeyAndMessage".
        for (KnownAnswer row : cases) {
            row.name = std::string(path.name) + "_" + row.name;
            row.path = path.path;
            rows.push_back(row);
        }
    }
    return rows;
}

class HmacKnownAnswers : public testing::TestWithParam<KnownAnswer> {};

TEST_P(HmacKnownAnswers, GivesThePublishedCode) {
    const KnownAnswer& row = GetParam();
    // Checked here because this fixture has no SetUp; the path differs from row to row.
    if (!Sha256PathAvailable(row.path)) GTEST_SKIP() << "this processor cannot take the path";
    HmacSha256 hmac(row.key, row.path);
    hmac.Update(row.message);
    // Compares as many digits as the row gives: 32 for Case5Truncated, which is 16 bytes, and all
    // 64 for the others.
    EXPECT_EQ(Hex(hmac.Final()).substr(0, row.codeHex.size()), row.codeHex);
}

INSTANTIATE_TEST_SUITE_P(Rfc4231, HmacKnownAnswers, testing::ValuesIn(KnownAnswers()),
                         test::RowName{});

}  // namespace
}  // namespace tw
