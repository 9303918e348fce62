#include "text/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tw {
namespace {

// The same first occurrence as a plain search, over texts of few letters (so
// that first and last bytes match often without the whole needle), needles
// of every short length, at the ends of texts of every length around the
// sixteen places looked at at once.
TEST(FindText, FindsWhatAPlainSearchFinds) {
    std::mt19937 random(9);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t length = random() % 90;
        std::string text(length, 'a');
        for (char& c : text) c = "abc\0"[random() % 4];
        std::string needle(1 + random() % 12, 'a');
        for (char& c : needle) c = "abc\0"[random() % 4];
        if (trial % 3 == 0 && needle.size() <= text.size()) {
            // Plant it, often at the very end.
            const std::size_t at = trial % 2 ? text.size() - needle.size()
                                             : random() % (text.size() - needle.size() + 1);
            text.replace(at, needle.size(), needle);
        }
        ASSERT_EQ(FindText(text, needle), std::string_view(text).find(needle))
            << "text of " << text.size() << ", needle of " << needle.size();
    }
    EXPECT_EQ(FindText("anything", ""), 0u);
    EXPECT_EQ(FindText("", "x"), std::string_view::npos);
}

}  // namespace
}  // namespace tw
