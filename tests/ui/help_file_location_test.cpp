#include "ui/help_file_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

// A prefix with bin/ and share/tarnwheel/; each row says where help files lie.
struct LocationCase {
    const char* name;
    bool beside;           // bin/Tarnwhel.hlp, as in the build folder
    bool installed;        // share/tarnwheel/Tarnwhel.hlp
    const char* expected;  // below the prefix
};

void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpFileLocationTest : public testing::TestWithParam<LocationCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir(dir.File("bin").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.File("share").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.File("share/tarnwheel").c_str(), 0700), 0);
    }
    test::TempDir dir;
};

TEST_P(HelpFileLocationTest, PrefersTheCopyBesideTheProgramThenTheInstalledOne) {
    if (GetParam().beside) dir.Write("bin/Tarnwhel.hlp", "@title beside");
    if (GetParam().installed) dir.Write("share/tarnwheel/Tarnwhel.hlp", "@title installed");
    EXPECT_EQ(HelpFilePath(dir.File("bin"), "../share/tarnwheel"),
              dir.path() + "/" + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpFileLocationTest,
    testing::Values(LocationCase{"BuildFolder", true, false, "bin/Tarnwhel.hlp"},
                    LocationCase{"Both", true, true, "bin/Tarnwhel.hlp"},
                    LocationCase{"Installed", false, true, "share/tarnwheel/Tarnwhel.hlp"},
                    // The message then names the place the install would use.
                    LocationCase{"Neither", false, false, "share/tarnwheel/Tarnwhel.hlp"}),
    test::RowName{});

}  // namespace
}  // namespace tw
