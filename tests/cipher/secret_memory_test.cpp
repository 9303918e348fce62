#include "cipher/secret_memory.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "cipher/key_schedule.h"
#include "cipher/processing_context.h"

namespace tw {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// The kernel's flags for the mapping that holds address ("lo" locked, "dd"
// left out of dumps), from /proc/self/smaps.
std::string MappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return {};
}

TEST(SecretMemory, SecretsSitInLockedPagesLeftOutOfDumps) {
    const SecretString password("hunter2 is my password");
    KeySchedule schedule;
    for (const void* secret : {static_cast<const void*>(password.data()),
                               static_cast<const void*>(schedule.table.data())}) {
        const std::string flags = MappingFlags(secret);
        ASSERT_FALSE(flags.empty()) << "no mapping found";
        EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
        // Locking is subject to the lock limit (root has none), and
        // AddressSanitizer turns it off, since it would lock its shadow too.
        if (::geteuid() == 0 && !kUnderAddressSanitizer) {
            EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;
        }
    }
}

TEST(SecretMemory, CoreDumpsAreOffOnceASecretIsHeld) {
    const SecretString password("x");
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

// Even a short password is kept out of the string object itself, which may
// live anywhere (on the stack, in a record).
TEST(SecretMemory, ShortStringsAreNotKeptInsideTheObject) {
    const SecretString password("pw");
    const auto* object = reinterpret_cast<const char*>(&password);
    EXPECT_FALSE(password.data() >= object && password.data() < object + sizeof password);
    EXPECT_NE(MappingFlags(password.data()).find(" dd"), std::string::npos);
}

TEST(SecretMemory, ClearingWipesTheCharacters) {
    SecretString password("wipe me please");
    const char* bytes = password.data();
    const std::size_t length = password.size();
    password.clear();
    for (std::size_t k = 0; k < length; ++k) EXPECT_EQ(bytes[k], '\0') << k;
    EXPECT_TRUE(password.empty());
}

// A block given back is kept for the next taker of its size: wiped, and still
// in locked, undumped memory.
TEST(SecretMemory, AReusedBlockIsWipedAndStaysSecret) {
    constexpr std::size_t kBytes = 777;  // a size nothing else in this test takes
    auto* first = static_cast<unsigned char*>(AllocateSecret(kBytes));
    std::fill(first, first + kBytes, static_cast<unsigned char>(0xA5));
    FreeSecret(first, kBytes);
    auto* again = static_cast<unsigned char*>(AllocateSecret(kBytes));
    EXPECT_EQ(again, first);
    for (std::size_t k = 0; k < kBytes; ++k) ASSERT_EQ(again[k], 0) << k;
    EXPECT_NE(MappingFlags(again).find(" dd"), std::string::npos);
    FreeSecret(again, kBytes);
}

// Blocks of a size come many to a mapping, each still ending right before a
// page no one may touch: a write past the end stops the program, and blocks
// taken together never share a page.
TEST(SecretMemory, EachBlockEndsAtAGuardPage) {
    constexpr std::size_t kBytes = 2008;  // a key table
    std::vector<unsigned char*> blocks;
    for (int k = 0; k < 8; ++k)
        blocks.push_back(static_cast<unsigned char*>(AllocateSecret(kBytes)));
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const auto end = reinterpret_cast<std::uintptr_t>(blocks[k]) + kBytes;
        EXPECT_EQ(end % page, 0u) << k;
        for (std::size_t j = 0; j < k; ++j) {
            EXPECT_NE(reinterpret_cast<std::uintptr_t>(blocks[j]) / page,
                      reinterpret_cast<std::uintptr_t>(blocks[k]) / page);
        }
        EXPECT_NE(MappingFlags(blocks[k]).find(" dd"), std::string::npos);
    }
    unsigned char* const last = blocks.back();
    EXPECT_DEATH(
        {
            volatile unsigned char* past = last + kBytes;
            *past = 1;
        },
        "");
    for (unsigned char* block : blocks) FreeSecret(block, kBytes);
    // A large block comes from a mapping of its own, guarded the same way.
    constexpr std::size_t kLarge = 100000;
    auto* large = static_cast<unsigned char*>(AllocateSecret(kLarge));
    large[kLarge - 1] = 7;
    EXPECT_NE(MappingFlags(large).find(" dd"), std::string::npos);
    FreeSecret(large, kLarge);
}

TEST(SecretMemory, TheRecordsKeepTheirPasswordsAsSecrets) {
    static_assert(std::is_same_v<decltype(ProcessingContext::password), SecretString>);
    static_assert(std::is_same_v<decltype(ProcessingContext::keyMask), SecretString>);
    static_assert(std::is_same_v<decltype(KeySchedule::keyChars), SecretString>);
    SecretString a("abc");
    a += "def";
    EXPECT_EQ(a, "abcdef");
    SecretString b = a;
    EXPECT_EQ(b.view(), "abcdef");
    b = "x";
    EXPECT_EQ(b, "x");
    EXPECT_EQ(a + "!", "abcdef!");
}

}  // namespace
}  // namespace tw
