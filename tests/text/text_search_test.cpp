#include "text/text_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/row_name.h"

namespace tw {
namespace {

struct PathRow {
    const char* name;
    SearchPath path;
};

class Search : public testing::TestWithParam<PathRow> {
  protected:
    void SetUp() override {
        if (!SearchPathAvailable(GetParam().path)) GTEST_SKIP() << "not on this processor";
    }
};

// The same first and last occurrences as a plain search, over texts of few
// letters (so that first and last bytes match often without the whole
// needle), needles of every short length, planted at either end of texts of
// every length around the places looked at at once.
TEST_P(Search, FindsWhatAPlainSearchFinds) {
    const SearchPath path = GetParam().path;
    std::mt19937 random(9);
    for (int trial = 0; trial < 40000; ++trial) {
        const std::size_t length = random() % 200;
        std::string text(length, 'a');
        for (char& c : text) c = "abc\0"[random() % 4];
        std::string needle(1 + random() % 12, 'a');
        for (char& c : needle) c = "abc\0"[random() % 4];
        if (trial % 3 != 2 && needle.size() <= text.size()) {
            const std::size_t room = text.size() - needle.size();
            const std::size_t at = trial % 3 == 0 ? (trial % 2 ? room : 0) : random() % (room + 1);
            text.replace(at, needle.size(), needle);
        }
        const std::string_view view(text);
        ASSERT_EQ(FindText(text, needle, path), view.find(needle))
            << "text of " << text.size() << ", needle of " << needle.size();
        ASSERT_EQ(FindLastText(text, needle, path), view.rfind(needle))
            << "text of " << text.size() << ", needle of " << needle.size();
    }
    EXPECT_EQ(FindText("anything", "", path), 0u);
    EXPECT_EQ(FindLastText("anything", "", path), 8u);
    EXPECT_EQ(FindText("", "x", path), std::string_view::npos);
    EXPECT_EQ(FindLastText("", "x", path), std::string_view::npos);
}

// A marker among long text, as in a sealed message: both ends of a long
// stretch, and several occurrences.
TEST_P(Search, FindsMarkersInLongText) {
    const SearchPath path = GetParam().path;
    std::string text(100000, 'x');
    for (std::size_t k = 0; k < text.size(); k += 7) text[k] = 'B';
    const std::string marker = "Begin MAC>>>";
    for (const std::size_t at : {0u, 5u, 31u, 4096u, 99988u}) {
        std::string planted = text;
        planted.replace(at, marker.size(), marker);
        planted.replace(50000, marker.size(), marker);
        EXPECT_EQ(FindText(planted, marker, path), std::min<std::size_t>(at, 50000)) << at;
        EXPECT_EQ(FindLastText(planted, marker, path), std::max<std::size_t>(at, 50000)) << at;
    }
    EXPECT_EQ(FindText(text, marker, path), std::string_view::npos);
    EXPECT_EQ(FindLastText(text, marker, path), std::string_view::npos);
}

// Several needles in one pass, each found where a search of its own finds
// it: needles of one length and of several, more first bytes than are looked
// for together, needles of one byte, none, or longer than the text.
TEST_P(Search, FindsEachWhereItsOwnSearchFindsIt) {
    const SearchPath path = GetParam().path;
    std::mt19937 random(10);
    for (int trial = 0; trial < 4000; ++trial) {
        std::string text(random() % 400, 'a');
        for (char& c : text) c = "abcdefg"[random() % (trial % 2 ? 3 : 7)];
        std::vector<std::string> needles(1 + random() % 10);
        for (std::string& needle : needles) {
            needle.resize(random() % 5 == 0 ? random() % 3 : 2 + random() % 3 * 4);
            for (char& c : needle) c = "abcdefg"[random() % 7];
            if (random() % 2 && needle.size() <= text.size()) {
                text.replace(random() % (text.size() - needle.size() + 1), needle.size(), needle);
            }
        }
        const std::vector<std::string_view> views(needles.begin(), needles.end());
        std::vector<std::size_t> found(needles.size());
        FindEachText(text, views, found, path);
        for (std::size_t k = 0; k < needles.size(); ++k) {
            ASSERT_EQ(found[k], std::string_view(text).find(needles[k]))
                << "trial " << trial << ", needle " << k << " of " << needles.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Search,
                         testing::Values(PathRow{"Portable", SearchPath::Portable},
                                         PathRow{"Avx2", SearchPath::Avx2}),
                         test::RowName{});

}  // namespace
}  // namespace tw
