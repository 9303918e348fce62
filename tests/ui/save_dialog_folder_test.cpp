/*
 * Checks which folder the save dialog starts in: the home folder while no file is viewed, then the
 * viewed file's folder, for both New and Save As.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/main_form_harness.h"

namespace tw {
namespace {

// HOME set for the length of a test.
class HomeFolder {
  public:
    explicit HomeFolder(const std::string& home) {
        // The value is copied before setenv runs, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv("HOME")) old_ = old;
        setenv("HOME", home.c_str(), 1);
    }
    ~HomeFolder() {
        if (old_) {
            setenv("HOME", old_->c_str(), 1);
        } else {
            // A HOME that was not set before is removed, not left empty.
            unsetenv("HOME");
        }
    }

  private:
    std::optional<std::string> old_;
};

TEST(SaveDialogFolder, IsTheViewedFilesFolderElseTheHomeFolder) {
    test::MainFormHarness h;
    const HomeFolder home(h.dir.File("home"));

    h.form.FileNew();
    EXPECT_EQ(h.saveDialog.folder, h.dir.File("home"));
    h.form.FileSaveAs();
    EXPECT_EQ(h.saveDialog.folder, h.dir.File("home"));

    const auto paths = h.MakeFiles({{"a.txt", "text"}});
    h.Open(paths);
    h.form.FileSaveAs();
    EXPECT_EQ(h.saveDialog.folder, h.dir.path());
    h.form.FileNew();
    EXPECT_EQ(h.saveDialog.folder, h.dir.path());
}

}  // namespace
}  // namespace tw
