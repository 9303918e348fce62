/*
 * Destroys files through the main form's button and menu handlers and checks what is left on disk,
 * in the selected list and in the window. Each test opens real files in a harness with a fake
 * view, editor and message boxes, calls a handler, and then reads the session and the fakes. The
 * processAll setting decides whether the viewed entry or the whole list goes, and which question
 * is asked first. Throughout, the list, the scroll range, the caption and the editor have to agree
 * with each other afterwards.
 */
#include "processing/destroy_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/main_form_harness.h"

namespace tw {
namespace {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;
using test::MainFormHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kDestroyOne =
    "This action will destroy the currently viewed file. Is this what you want to do?";
constexpr const char* kDestroyAll =
    "This action will destroy all selected files. Is this what you want to do?";

class DestroyCommandsTest : public ::testing::Test {
  protected:
    // The step is put on the view first and the form's handler is called after it, because the
    // handler has to find the new scroll position.
    void Browse(int step) {
        h.view.ClickScroll(step);
        h.form.editscrollClick();
    }
    MainFormHarness h;
};

TEST_F(DestroyCommandsTest, DestroyingTheLastOfThreeViewsTheFirst) {
    // Zero means that only the viewed entry is processed. Tests that leave the setting alone run
    // with the whole list, as their question shows.
    h.session.settings.processAll = 0;
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}});
    h.Open(paths);
    Browse(+2);

    // No answer is queued, and the box then lets the command go ahead. A test that wants a refusal
    // has to queue Cancel.
    h.form.deletebuttnClick();

    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].text, kDestroyOne);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(h.boxes.shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_FALSE(test::Exists(paths[2]));
    EXPECT_THAT(h.session.selectedlist, ElementsAre(paths[0], paths[1]));
    EXPECT_EQ(h.openform.rereadCount, 1);
    // The scroll range ends at the last index, so it is the list's size less one: 1 for two
    // entries, and -1 for an empty list.
    EXPECT_EQ(h.view.scrollMax, 1);
    EXPECT_EQ(h.session.viewedIndex, 0);
    EXPECT_EQ(h.view.scrollPosition, 0);
    EXPECT_EQ(h.view.caption, paths[0] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], "2 file(s) selected for processing.");
    EXPECT_EQ(h.editor.text, "A");
}

TEST_F(DestroyCommandsTest, DestroyingTheOnlyEntryShowsUntitledAndSaveThenAsksForAName) {
    h.session.settings.processAll = 0;
    const auto paths = h.MakeFiles({{"a.txt", "A"}});
    h.Open(paths);
    // Leaves the editor modified, so the checks below show that the edit is dropped together with
    // its file.
    h.editor.Type("edit");

    h.form.destroymnuClick();

    EXPECT_FALSE(test::Exists(paths[0]));
    EXPECT_THAT(h.session.selectedlist, IsEmpty());
    EXPECT_EQ(h.session.context.currentFile, "Untitled");
    EXPECT_EQ(h.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], "0 file(s) selected for processing.");
    // Destroying a single last entry blanks these two panels, whereas destroying the whole list
    // fills them with a size of 0 and NONENCODED.
    EXPECT_EQ(h.view.panels[1], "");
    EXPECT_EQ(h.view.panels[2], "");
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    EXPECT_EQ(h.view.scrollMax, -1);
    // Saving now must ask for a name: writing to the old path would bring the destroyed file back.
    h.form.FileSave();
    EXPECT_THAT(h.saveDialog.shownTitles, ElementsAre("Save Untitled as"));
}

TEST_F(DestroyCommandsTest, CancelDestroysNothing) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    // Both settings are refused in turn on the same two files, so the second round also relies on
    // the first having left them alone.
    for (const std::uint8_t all : {std::uint8_t{0}, std::uint8_t{1}}) {
        h.session.settings.processAll = all;
        h.boxes.QueueAnswer(MessageAnswer::Cancel);
        h.form.deletebuttnClick();
    }
    EXPECT_THAT(h.boxes.texts(), ElementsAre(kDestroyOne, kDestroyAll));
    EXPECT_TRUE(test::Exists(paths[0]));
    EXPECT_TRUE(test::Exists(paths[1]));
    EXPECT_EQ(h.session.selectedlist, paths);
}

TEST_F(DestroyCommandsTest, WithAnEmptyListNothingIsAsked) {
    // Nothing has been opened, so the handler has to return before it reaches the question.
    h.form.deletebuttnClick();
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
}

TEST_F(DestroyCommandsTest, WithTheEditorHiddenNothingIsLoaded) {
    h.session.settings.processAll = 0;
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    h.session.editorShown = false;
    // The count is taken after Open, which may itself move the focus, so that only the command is
    // measured.
    const int focusBefore = h.editor.focusCount;
    h.form.deletebuttnClick();
    EXPECT_THAT(h.session.selectedlist, ElementsAre(paths[1]));
    EXPECT_EQ(h.view.caption, paths[1] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.editor.text, "");
    EXPECT_EQ(h.editor.focusCount, focusBefore);
    EXPECT_FALSE(h.session.editorShown);
}

// The victim is taken from the selected list and not from the context's current file. Otherwise a
// stale name there would destroy a file the user had not chosen.
TEST_F(DestroyCommandsTest, TheDestroyedFileIsTheEntryThatLeavesTheList) {
    h.session.settings.processAll = 0;
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"other.txt", "O"}});
    h.Open({paths[0]});
    h.session.context.currentFile = paths[1];  // a caption that drifted from the list
    h.form.deletebuttnClick();
    EXPECT_FALSE(test::Exists(paths[0]));
    EXPECT_EQ(test::ReadAll(paths[1]), "O");
}

TEST_F(DestroyCommandsTest, ASymbolicLinkIsRefusedAndBothStay) {
    h.session.settings.processAll = 0;
    const auto paths = h.MakeFiles({{"target.txt", "T"}});
    const std::string link = h.dir.File("link.txt");
    ASSERT_EQ(::symlink(paths[0].c_str(), link.c_str()), 0);
    // The list holds the link's own path, not its target's, so the command meets the link itself.
    h.Open({link});

    h.form.deletebuttnClick();

    // The first box is the usual question; the refusal comes second, so the link is only turned
    // down after the user has agreed.
    ASSERT_EQ(h.boxes.shown().size(), 2u);
    EXPECT_EQ(h.boxes.shown()[1].kind, MessageKind::Error);
    EXPECT_THAT(h.boxes.shown()[1].text, ::testing::HasSubstr("symbolic link"));
    EXPECT_EQ(test::ReadAll(paths[0]), "T");
    EXPECT_EQ(test::ReadAll(link), "T");
    EXPECT_THAT(h.session.selectedlist, ElementsAre(link));
    EXPECT_EQ(h.view.caption, link + " - Tarnwheel v1.51");
    EXPECT_EQ(h.editor.text, "T");
}

TEST_F(DestroyCommandsTest, DestroyAllEmptiesTheListAndShowsUntitled) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", std::string(5000, 'b')}});
    h.Open(paths);
    h.form.deletebuttnClick();
    EXPECT_THAT(h.boxes.texts(), ElementsAre(kDestroyAll));
    EXPECT_FALSE(test::Exists(paths[0]));
    EXPECT_FALSE(test::Exists(paths[1]));
    EXPECT_THAT(h.session.selectedlist, IsEmpty());
    EXPECT_EQ(h.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[1], "Current File Size ... 0");
    EXPECT_EQ(h.view.panels[2], "Encoding format...NONENCODED");
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    EXPECT_EQ(h.view.scrollMax, -1);
    // The open form is reread once for the command, not once for each of the two files.
    EXPECT_EQ(h.openform.rereadCount, 1);
}

struct BatchFailureCase {
    const char* name;
    bool fifo;  // the failing entry exists (a FIFO) or has vanished
};

class DestroyAllFailureTest : public ::testing::TestWithParam<BatchFailureCase> {};

// The bad entry stands between two good ones, so the test sees both sides of the failure: a.txt is
// already gone and c.txt is not reached.
TEST_P(DestroyAllFailureTest, FilesBeforeTheFailureGoAndTheListNamesOnlyFilesThatExist) {
    MainFormHarness h;
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"c.txt", "C"}});
    const std::string bad = h.dir.File("b.bad");
    if (GetParam().fifo) {
        ASSERT_EQ(::mkfifo(bad.c_str(), 0600), 0);
    }
    h.Open({paths[0], paths[1]});
    // The bad entry is put into the list by hand after opening, so Open does not have to deal with
    // it. The scroll range is then set to match the three entries.
    h.session.selectedlist = {paths[0], bad, paths[1]};  // as the list stood
    h.view.SetEditScrollMax(2);

    h.form.deletebuttnClick();

    ASSERT_EQ(h.boxes.shown().size(), 2u);
    EXPECT_EQ(h.boxes.shown()[1].kind, MessageKind::Error);
    EXPECT_FALSE(test::Exists(paths[0]));
    EXPECT_EQ(test::ReadAll(paths[1]), "C");
    // An entry is dropped when its file no longer exists, whatever the reason. The FIFO still
    // exists and stays, which leaves two entries; the vanished file leaves one.
    if (GetParam().fifo) {
        EXPECT_THAT(h.session.selectedlist, ElementsAre(bad, paths[1]));
    } else {
        EXPECT_THAT(h.session.selectedlist, ElementsAre(paths[1]));
    }
    EXPECT_EQ(h.view.scrollMax, static_cast<int>(h.session.selectedlist.size()) - 1);
    EXPECT_EQ(h.openform.rereadCount, 1);
    // The viewed entry went with the first file; the window shows what is left.
    EXPECT_EQ(h.session.viewedIndex, 0);
    EXPECT_EQ(h.view.caption, h.session.selectedlist[0] + " - Tarnwheel v1.51");
}

INSTANTIATE_TEST_SUITE_P(, DestroyAllFailureTest,
                         ::testing::Values(BatchFailureCase{"NotARegularFile", true},
                                           BatchFailureCase{"AlreadyGone", false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tw
