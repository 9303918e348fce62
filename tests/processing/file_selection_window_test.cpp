/*
 * Plays user actions against the file selection window through a fake view and fake message boxes,
 * with real files in a temporary folder that is made the current directory. A test fills the
 * session's selected list, opens the window through Show and calls the handlers while the fake
 * view is modal. Handlers change the session's list, the view's rows and the three status panels
 * together, so the tests compare these with each other. Opening the window takes a copy of the
 * list, which Cancel puts back; the other ways of closing leave the changes in place.
 */
#include "processing/file_selection_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cipher/format_detection.h"
#include "files/file_error.h"
#include "processing/directory_listing.h"
#include "processing/sorted_insertion.h"
#include "tests/support/fake_file_selection_view.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using desktop::FileSelectionMenu;
using desktop::FileSelectionMenuItem;
using desktop::MenuTitle;
using desktop::SlidingList;
using testing::ElementsAre;
using testing::HasSubstr;

// Both tags are 21 characters long, which Encrypted relies on. They differ only in the fourth
// character: the one with "+" is detected as chained and shown as CBC.
constexpr const char* kBinaryTag = "BIN_Encode_Tarn-Wheel";
constexpr const char* kChainedBinaryTag = "BIN+Encode_Tarn-Wheel";

class FileSelectionWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process's current directory is global state, so it is saved here and put back in
        // TearDown, before the fixture's members and their temporary folder are destroyed.
        oldCwd_ = CurrentDirectory();
        ASSERT_TRUE(ChangeCurrentDirectory(dir.path()));
        root = CurrentDirectory();  // the temporary folder as the process sees it
    }
    void TearDown() override { ChangeCurrentDirectory(oldCwd_); }

    std::string Plain(const std::string& name, std::size_t size = 10) {
        // The path is rebuilt on root because the window composes its paths from the current
        // directory, and its spelling may differ from the one dir.Write returns. Only the last
        // part of the name survives, so files in subfolders cannot be made with this helper.
        return JoinPath(root, Base(dir.Write(name, std::string(size, 'p'))));
    }
    // A file that ends in a trailer's tag, which is all detection looks at.
    std::string Encrypted(const std::string& name, std::size_t size = 100,
                          const char* tag = kBinaryTag) {
        // The filler takes size minus the tag's 21 characters, so the file has exactly size bytes:
        // 100 gives 79 fillers and the tag. A size below 21 would wrap around in the unsigned
        // subtraction.
        return JoinPath(root, Base(dir.Write(name, std::string(size - 21, 'e') + tag)));
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
    static std::string Base(const std::string& path) { return path.substr(path.rfind('/') + 1); }
    std::string In(const std::string& name) const { return JoinPath(root, name); }

    // Shows the window with the user's actions played while it is modal.
    void Show(std::function<void()> user) {
        // The action must be in place before ShowModal, which runs it after activation. An ASSERT
        // that fails inside the action leaves only the action; the rest of the test after Show
        // still runs.
        view.whileModal = std::move(user);
        window.ShowModal();
    }

    test::TempDir dir;
    std::string root;
    std::vector<std::string> volumes{"/"};
    Session session;
    test::FakeFileSelectionView view;
    test::FakeMessageBoxes messages;
    // Declared after the session, the view and the messages it is built from, since members are
    // constructed in this order and destroyed in reverse. The lambda reads volumes when called, so
    // a test can still change the list before Show.
    Topenform window{session, view, messages, [this] { return volumes; }};

  private:
    std::string oldCwd_;
};

TEST_F(FileSelectionWindowTest, FirstActivationListsTheCurrentFolder) {
    Plain("b.txt");
    Plain("A.TXT");
    Plain("c.key");
    Plain("notes");
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    Show([&] {
        EXPECT_EQ(window.directory(), root);
        EXPECT_THAT(view.fileItems, ElementsAre("A.TXT", "b.txt", "c.key", "notes"));
        // Patterns follow the order of the file list and appear once each: A.TXT and b.txt share
        // "*.txt", and notes gives "*. " at the end.
        EXPECT_THAT(view.patternItems, ElementsAre("*.*", "*.txt", "*.key", "*. "));
        EXPECT_EQ(view.patternIndex, 0);
        EXPECT_THAT(view.driveItems, ElementsAre("/"));
        EXPECT_EQ(view.driveIndex, 0);
        ASSERT_GE(view.directoryCurrent, 0);
        EXPECT_EQ(view.directoryRows[static_cast<std::size_t>(view.directoryCurrent)].name,
                  Base(root));
        EXPECT_EQ(view.directoryRows.back().name, "sub");
        EXPECT_EQ(view.status[0], "0 file(s) selected for processing.");
        EXPECT_EQ(view.status[1], "0 files(s) encrypted.");
        EXPECT_EQ(view.status[2], "");
    });
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(FileSelectionWindowTest, AddingFilesSortsThemAndCountsTheEncrypted) {
    const auto a = Plain("a.txt");
    const auto b = Plain("B.txt");
    const auto enc = Encrypted("enc.bin");
    Show([&] {
        view.HighlightFiles({"a.txt", "enc.bin"});
        window.addbuttnClick();
        // enc.bin is highlighted together with a.txt, and only its trailer tag makes it count as
        // encrypted in the second panel.
        EXPECT_THAT(session.selectedlist, ElementsAre(a, enc));
        EXPECT_THAT(view.SelectedTexts(), ElementsAre(a, enc));
        EXPECT_EQ(view.status[0], "2 file(s) selected for processing.");
        EXPECT_EQ(view.status[1], "1 files(s) encrypted.");

        // Enter in the file list adds the highlighted files too; other keys are the list's.
        view.HighlightFiles({"B.txt"});
        // The result tells whether the window used the key: false leaves it to the list, and
        // nothing is added.
        EXPECT_FALSE(window.FileListBox1KeyPress('x'));
        EXPECT_EQ(session.selectedlist.size(), 2u);
        EXPECT_TRUE(window.FileListBox1KeyPress('\r'));
        EXPECT_THAT(session.selectedlist, ElementsAre(a, b, enc));

        window.Button3Click();  // "Add All": nothing new, nothing twice
        EXPECT_THAT(view.SelectedTexts(), ElementsAre(a, b, enc));
        EXPECT_EQ(view.status[0], "3 file(s) selected for processing.");
        window.acceptbuttnClick();
    });
    EXPECT_EQ(view.closeCount, 1);
    EXPECT_THAT(session.selectedlist, ElementsAre(a, b, enc));
}

TEST_F(FileSelectionWindowTest, AddToSelectionComparesPathsExactlyAndSortsWithoutCase) {
    // Called by the main window's New and Save As, also before the window was ever shown.
    window.AddToSelection("/d/b.txt");
    window.AddToSelection("/d/a.txt");
    window.AddToSelection("/d/A.txt");
    window.AddToSelection("/d/a.txt");
    // The second "/d/a.txt" is refused as an exact duplicate, but "/d/A.txt" is another file. As
    // the two are equal when case is ignored, the later one goes behind the earlier.
    EXPECT_THAT(session.selectedlist, ElementsAre("/d/a.txt", "/d/A.txt", "/d/b.txt"));
    EXPECT_THAT(view.SelectedTexts(), ElementsAre("/d/a.txt", "/d/A.txt", "/d/b.txt"));
    EXPECT_EQ(view.status[0], "3 file(s) selected for processing.");
}

TEST_F(FileSelectionWindowTest, AddingKeepsTheHighlightsOfOtherEntries) {
    const auto a = Plain("a");
    const auto c = Plain("c");
    session.selectedlist = {a, c};
    Show([&] {
        view.HighlightSelected({1});
        window.AddToSelection(In("b"));
        // Row 1 was c. The new b lands between a and c, so the highlight has to move to row 2 with
        // its entry.
        EXPECT_THAT(view.HighlightedSelectedRows(), ElementsAre(2));
    });
}

// A folder of many files goes in as one change of the list and one call to
// the view, in the order adding them one by one gives, and the entries that
// were there keep their highlights; removing many goes the same way.
TEST_F(FileSelectionWindowTest, ManyFilesGoInAndOutInOneChange) {
    std::vector<std::string> folder;
    for (int k = 0; k < 60; ++k) {
        // As 7 and 60 share no factor, k * 7 % 60 takes every value from 0 to 59 once, giving 60
        // different names out of order. For example k = 9 gives F1003 and k = 10 gives f1010. The
        // mixed F and f make the sorting ignore case.
        folder.push_back(Plain((k % 3 == 0 ? "F" : "f") + std::to_string(1000 + k * 7 % 60)));
    }
    const std::string kept = Plain("m-kept");
    // Deliberately out of order, and folder[5] is already listed, so Add All must skip it. Nothing
    // is written at the zz-elsewhere path; it only has to survive as an entry.
    session.selectedlist = {In("zz-elsewhere"), kept, folder[5]};
    Show([&] {
        view.HighlightSelected({1});
        window.Button3Click();
        // Builds the expected list the slow way, one insertion at a time, starting from the same
        // three entries. The 59 new files all go before zz-elsewhere, so the list ends up with 62
        // entries.
        std::vector<std::string> expected = {In("zz-elsewhere"), kept, folder[5]};
        for (const std::string& name : window.fileItems()) {
            const std::string path = In(name);
            if (std::find(expected.begin(), expected.end(), path) != expected.end()) continue;
            expected.insert(expected.begin() +
                                static_cast<std::ptrdiff_t>(SortedInsertPosition(expected, path)),
                            path);
        }
        EXPECT_EQ(session.selectedlist, expected);
        EXPECT_EQ(view.SelectedTexts(), expected);
        // All 59 insertions reach the view as one batch. Feeding the rows in singly would raise
        // this count or leave it at zero.
        EXPECT_EQ(view.batchCalls, 1);
        // The row is computed from the expected list because the highlight travels with the entry:
        // m-kept starts at row 1 and ends at row 60, behind the 59 new files and zz-elsewhere.
        const auto keptRow = std::find(expected.begin(), expected.end(), kept) - expected.begin();
        EXPECT_THAT(view.HighlightedSelectedRows(), ElementsAre(keptRow));
        EXPECT_EQ(view.status[0],
                  std::to_string(expected.size()) + " file(s) selected for processing.");

        std::vector<int> every;
        // Every second row from 0 is highlighted, so no two removed rows are neighbours and the 31
        // odd rows must stay in their order.
        for (int row = 0; row < static_cast<int>(expected.size()); row += 2) every.push_back(row);
        view.HighlightSelected(every);
        window.spopupclearselectedClick();
        std::vector<std::string> left;
        for (std::size_t row = 1; row < expected.size(); row += 2) left.push_back(expected[row]);
        EXPECT_EQ(session.selectedlist, left);
        EXPECT_EQ(view.SelectedTexts(), left);
        EXPECT_EQ(view.batchCalls, 2);
    });
}

TEST_F(FileSelectionWindowTest, CancelRestoresExactlyTheListOfTheLastActivation) {
    const auto z = Plain("z");
    const auto a = Plain("a");
    const auto b = Plain("b");
    const auto c = Plain("c");
    // Out of sorted order, as a command's renaming can leave it.
    session.selectedlist = {z, a};
    Show([&] {
        // The copy for Cancel is taken at activation, before any action runs, and keeps the
        // unsorted order as it is.
        EXPECT_THAT(window.restorelist(), ElementsAre(z, a));
        view.HighlightFiles({"b"});
        window.addbuttnClick();
        // Sorted insertion goes before the first entry that sorts after it.
        ASSERT_THAT(session.selectedlist, ElementsAre(b, z, a));
        // Row 1 is z by now, since b was inserted in front of it. Cancel therefore has to undo
        // both an addition and a removal, and put z back ahead of a.
        view.HighlightSelected({1});
        window.spopupclearselectedClick();
        EXPECT_THAT(session.selectedlist, ElementsAre(b, a));
        window.cancelbuttnClick();
    });
    EXPECT_EQ(view.closeCount, 1);
    EXPECT_THAT(session.selectedlist, ElementsAre(z, a));
    EXPECT_THAT(view.SelectedTexts(), ElementsAre(z, a));

    // The title bar's close box ends the modal run without a handler: changes stay.
    Show([&] {
        view.HighlightFiles({"b"});
        window.addbuttnClick();
    });
    EXPECT_THAT(session.selectedlist, ElementsAre(b, z, a));

    // Cancel now goes back to that list, not to the first one.
    Show([&] {
        view.HighlightFiles({"c"});
        window.addbuttnClick();
        EXPECT_EQ(session.selectedlist.size(), 4u);
        // The menu's Cancel goes the same way as the button. Only c is undone, because this
        // activation copied the list that already held b.
        window.RunMenuItem(FileSelectionMenuItem::Cancel1);
    });
    EXPECT_THAT(session.selectedlist, ElementsAre(b, z, a));
}

TEST_F(FileSelectionWindowTest, ListChangedByCommandsWhileClosedIsShownAtActivation) {
    const auto a = Plain("a");
    const auto b = Plain("b");
    window.AddToSelection(a);
    session.selectedlist = {b};  // a command renamed the entry
    // The view still holds a from the earlier call, so activation has to rebuild the rows from the
    // session rather than trust what is shown.
    Show([&] { EXPECT_THAT(view.SelectedTexts(), ElementsAre(b)); });
}

// One way of removing entries. The highlighted rows refer to the fixed starting order e4, p1, p2,
// p3, and remaining holds bare names that the test turns into full paths.
struct RemoveCase {
    const char* name;
    // Either calls a handler directly or goes through RunMenuItem, so the link from menu item to
    // handler is covered too.
    std::function<void(Topenform&)> press;
    std::vector<int> highlighted;
    std::vector<std::string> remaining;
};

class FileSelectionRemoveTest : public FileSelectionWindowTest,
                                public testing::WithParamInterface<RemoveCase> {};

TEST_P(FileSelectionRemoveTest, RemovesEntriesAndRecounts) {
    const auto& c = GetParam();
    // The files must exist, because every recount opens the entries that are left to look for a
    // trailer.
    for (const char* name : {"p1", "p2", "p3"}) Plain(name);
    Encrypted("e4");
    session.selectedlist = {In("e4"), In("p1"), In("p2"), In("p3")};
    Show([&] {
        view.HighlightSelected(c.highlighted);
        c.press(window);
        std::vector<std::string> expected;
        for (const auto& name : c.remaining) expected.push_back(In(name));
        EXPECT_EQ(session.selectedlist, expected);
        EXPECT_EQ(view.SelectedTexts(), expected);
        EXPECT_EQ(view.status[0],
                  std::to_string(expected.size()) + " file(s) selected for processing.");
        // e4 is the only encrypted file and sorts first, so if it was kept it must be at index 0.
        const bool encryptedLeft = !expected.empty() && expected[0] == In("e4");
        EXPECT_EQ(view.status[1],
                  encryptedLeft ? "1 files(s) encrypted." : "0 files(s) encrypted.");
    });
}

// Adjacent rows are a case of their own: removing row 1 moves row 2 up, and a plain forward walk
// would then step over it. Clearing the entries that are not highlighted empties the list when
// nothing is highlighted.
INSTANTIATE_TEST_SUITE_P(
    Buttons, FileSelectionRemoveTest,
    testing::Values(
        RemoveCase{"ClearHighlightedTakesAdjacentRows",
                   [](Topenform& w) { w.spopupclearselectedClick(); },
                   {1, 2},
                   {"e4", "p3"}},
        RemoveCase{"ClearHighlightedFromTheMenu",
                   [](Topenform& w) { w.RunMenuItem(FileSelectionMenuItem::spopupclearselected); },
                   {0, 3},
                   {"p1", "p2"}},
        RemoveCase{"ClearNonHighlighted",
                   [](Topenform& w) { w.RunMenuItem(FileSelectionMenuItem::selectedmnuclearnon); },
                   {0, 2},
                   {"e4", "p2"}},
        RemoveCase{"ClearNonHighlightedWithNoneHighlighted",
                   [](Topenform& w) { w.selectedmnuclearnonClick(); },
                   {},
                   {}},
        RemoveCase{"RemoveAll", [](Topenform& w) { w.spopupclearlistClick(); }, {1}, {}},
        RemoveCase{"ClearListFromTheMenu",
                   [](Topenform& w) { w.RunMenuItem(FileSelectionMenuItem::spopupclearlist); },
                   {},
                   {}}),
    test::RowName{});

TEST_F(FileSelectionWindowTest, FindEncryptedHighlightsOnlyEncryptedEntries) {
    session.selectedlist = {Encrypted("e1"), Plain("p2"), Encrypted("e3", 50, kChainedBinaryTag)};
    Show([&] {
        // Highlights a plain entry first, to show that the search replaces the highlights instead
        // of adding to them.
        view.HighlightSelected({1});
        window.selmnufindencryptedClick();
        EXPECT_THAT(view.HighlightedSelectedRows(), ElementsAre(0, 2));
        window.selmnudehighlightClick();
        EXPECT_TRUE(view.HighlightedSelectedRows().empty());
    });
}

// A list long enough to be looked at side by side: the highlights, the count
// and the context must come out as looking at each file in turn leaves them,
// up to a file that cannot be looked at, which ends the walk with its error.
TEST_F(FileSelectionWindowTest, LongListIsLookedAtAsInTurn) {
    for (std::size_t k = 0; k < 3000; ++k) {
        const std::string name = "f" + std::to_string(k);
        // The first matching branch wins: k = 3 is unchained, k = 5 is chained, and k = 38 meets
        // both conditions and is unchained. The varying sizes help to tell which file was looked
        // at last.
        session.selectedlist.push_back(k % 7 == 3    ? Encrypted(name, 100 + k % 5)
                                       : k % 11 == 5 ? Encrypted(name, 300, kChainedBinaryTag)
                                                     : Plain(name, 1 + k % 9));
    }
    // The last file is chained, so the flag it sets is the one kept.
    session.selectedlist[2999] = Encrypted("late", 310, kChainedBinaryTag);
    // The order matters: the second round replaces row 2500 and nothing puts it back, so the
    // intact list has to come first.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "a missing file at row 2500" : "every file there");
        if (broken) session.selectedlist[2500] = In("gone");
        // One context is carried through the whole walk, because detection can leave a field as an
        // earlier file set it. A fresh context for each file would give a different expectation.
        ProcessingContext expected;
        std::vector<int> rows;
        for (std::size_t k = 0; k < session.selectedlist.size(); ++k) {
            try {
                DetectEncodingFormat(expected, session.selectedlist[k]);
            } catch (const FileError&) {
                // Rows found before the missing file still count and those after it are not looked
                // at, so in the second round no expected row reaches 2500.
                break;
            }
            if (expected.encodingFormat != EncodingFormat::Nonencoded) {
                rows.push_back(static_cast<int>(k));
            }
        }
        Show([&] {
            // Activation has already counted the encrypted entries, leaving its results in the
            // context and, in the second round, an error box. Both are cleared so that only the
            // search is judged.
            messages.Clear();
            session.context = ProcessingContext{};
            window.selmnufindencryptedClick();
            EXPECT_EQ(view.HighlightedSelectedRows(), rows);
            const ProcessingContext& got = session.context;
            EXPECT_EQ(got.encodingFormat, expected.encodingFormat);
            EXPECT_EQ(got.chained, expected.chained);
            EXPECT_EQ(got.trailerLength, expected.trailerLength);
            EXPECT_EQ(got.storedCheck, expected.storedCheck);
            EXPECT_EQ(got.currentFileSize, expected.currentFileSize);
            ASSERT_EQ(messages.shown().size(), broken ? 1u : 0u);
            if (broken) {
                EXPECT_THAT(messages.shown()[0].text, HasSubstr(In("gone")));
            } else {
                EXPECT_TRUE(got.chained);
                // Runs only with every file there, since a missing one would end the count before
                // the panel is written.
                window.ShowEncryptedCount();
                EXPECT_EQ(view.status[1], std::to_string(rows.size()) + " files(s) encrypted.");
            }
        });
    }
}

TEST_F(FileSelectionWindowTest, PatternListsOnlyItsFilesUntilTheNextClick) {
    Plain("a.txt");
    Plain("b.TXT");
    Plain("c.key");
    Plain("Makefile");
    Show([&] {
        ASSERT_THAT(view.patternItems, ElementsAre("*.*", "*.txt", "*.key", "*. "));
        view.patternIndex = 1;
        window.patternlistClick();
        EXPECT_EQ(window.mask(), "*.txt");
        EXPECT_THAT(view.fileItems, ElementsAre("a.txt", "b.TXT"));
        // The patterns still come from the whole folder and not from the filtered files; otherwise
        // the user could not switch straight from "*.txt" to "*.key".
        EXPECT_THAT(view.patternItems, ElementsAre("*.*", "*.txt", "*.key", "*. "));
        EXPECT_EQ(view.patternIndex, 1);

        // Add All takes what the file list shows, so c.key and Makefile stay out while the pattern
        // is in force.
        window.Button3Click();
        EXPECT_THAT(session.selectedlist, ElementsAre(In("a.txt"), In("b.TXT")));

        window.FileListBox1Change();  // the user clicks a file
        EXPECT_EQ(window.mask(), "*.*");
        EXPECT_THAT(view.fileItems, ElementsAre("a.txt", "b.TXT", "c.key", "Makefile"));
        EXPECT_EQ(view.patternIndex, 0);

        view.patternIndex = 3;  // "*. "
        window.patternlistClick();
        EXPECT_THAT(view.fileItems, ElementsAre("Makefile"));
    });
}

TEST_F(FileSelectionWindowTest, FolderOfFilesWithoutExtensionsOffersTwoPatterns) {
    ASSERT_EQ(mkdir(dir.File("bare").c_str(), 0700), 0);
    dir.Write("bare/README", "r");
    dir.Write("bare/LICENSE", "l");
    Show([&] {
        // The current folder's subfolders come last among the rows, and bare is the only one, so
        // the last row opens it.
        window.DirectoryListBox1Open(static_cast<int>(view.directoryRows.size()) - 1);
        EXPECT_EQ(window.directory(), In("bare"));
        EXPECT_THAT(view.fileItems, ElementsAre("LICENSE", "README"));
        EXPECT_THAT(view.patternItems, ElementsAre("*.*", "*. "));
    });
}

TEST_F(FileSelectionWindowTest, LeftClickOnAnEntryShowsItsSizeAndFormat) {
    session.selectedlist = {Plain("a", 500), Encrypted("b", 300, kChainedBinaryTag),
                            Encrypted("c", 200, kBinaryTag)};
    Show([&] {
        view.selectedFocus = 1;
        window.selectedlistMouseDown(desktop::MouseButton::Left);
        // The size and format belong to the focused row: 300 bytes with the chained tag gives CBC.
        EXPECT_EQ(view.status[2], "Filesize 300 BINARY CBC");
        view.selectedFocus = 0;
        window.selectedlistMouseDown(desktop::MouseButton::Right);
        // The right button leaves the panel alone: the focus has moved to a, yet b's text still
        // stands.
        EXPECT_EQ(view.status[2], "Filesize 300 BINARY CBC");
        // Chaining still set from the last file, but a plain file shows no CBC.
        window.selectedlistMouseDown(desktop::MouseButton::Left);
        EXPECT_EQ(view.status[2], "Filesize 500 NONENCODED");
        view.selectedFocus = 2;
        window.selectedlistMouseDown(desktop::MouseButton::Left);
        EXPECT_EQ(view.status[2], "Filesize 200 BINARY");
    });
}

TEST_F(FileSelectionWindowTest, DoubleClickAddsTheFocusedFileOnlyWhenHighlighted) {
    Plain("a");
    Plain("b");
    Show([&] {
        // Focus alone is not enough: row 1 is b, but without a highlight the double click adds
        // nothing.
        view.fileFocus = 1;
        window.FileListBox1DblClick();
        EXPECT_TRUE(session.selectedlist.empty());
        view.HighlightFiles({"b"});
        window.FileListBox1DblClick();
        EXPECT_THAT(session.selectedlist, ElementsAre(In("b")));
        EXPECT_EQ(view.status[1], "0 files(s) encrypted.");
    });
}

TEST_F(FileSelectionWindowTest, ReopeningShowsTheFolderShownAtClosing) {
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    Show([&] {
        window.DirectoryListBox1Open(static_cast<int>(view.directoryRows.size()) - 1);
        window.acceptbuttnClick();
    });
    // Moves the process elsewhere, so the folder shown next can only come from what the window
    // remembered at closing.
    ASSERT_TRUE(ChangeCurrentDirectory("/"));
    Show([&] { EXPECT_EQ(window.directory(), In("sub")); });

    // A folder removed in between gives way to the nearest one above it.
    ASSERT_EQ(rmdir(dir.File("sub").c_str()), 0);
    Show([&] { EXPECT_EQ(window.directory(), root); });
}

TEST_F(FileSelectionWindowTest, DriveThatCannotBeEnteredGoesBackToThePreviousOne) {
    // Row 1 is the temporary folder itself and row 2 is a path that does not exist. The window
    // picks row 1 at activation because it is a closer match for the current folder than "/".
    volumes = {"/", root, root + "/not-mounted"};
    Show([&] {
        EXPECT_EQ(view.driveIndex, 1);
        view.driveIndex = 2;
        window.DriveComboBox1Change();
        // The failed change is undone without a message: the combo box returns to row 1 and the
        // folder stays as it was.
        EXPECT_EQ(view.driveIndex, 1);
        EXPECT_EQ(window.directory(), root);
        EXPECT_TRUE(messages.shown().empty());

        view.driveIndex = 0;
        window.DriveComboBox1Change();
        EXPECT_EQ(window.directory(), "/");
        // A successful change moves the process's current directory as well as the window's own.
        EXPECT_EQ(CurrentDirectory(), "/");
        EXPECT_EQ(view.driveIndex, 0);
    });
}

TEST_F(FileSelectionWindowTest, LabelMenusOpenBelowTheirLabelAndRunTheChosenItem) {
    session.selectedlist = {Plain("a")};
    Show([&] {
        view.HighlightSelected({0});
        // Answers are queued before the click because the menu opens and is answered inside the
        // handler.
        view.QueueMenuAnswer(FileSelectionMenuItem::selmnudehighlight);
        window.Button2Click();  // Alt+S
        ASSERT_EQ(view.popups.size(), 1u);
        EXPECT_EQ(view.popups[0].menu, FileSelectionMenu::selectedPopup);
        EXPECT_EQ(view.popups[0].below, MenuTitle::selectedlabel);
        // The popup record holds the title's state at the moment the menu opened, whereas the
        // view's own map shows it afterwards. Together they prove that the highlight is switched
        // on for the menu and off again.
        EXPECT_TRUE(view.popups[0].titleHighlighted);
        EXPECT_FALSE(view.titleHighlighted[MenuTitle::selectedlabel]);
        EXPECT_TRUE(view.HighlightedSelectedRows().empty());

        view.QueueMenuAnswer(std::nullopt);  // the menu closed without a choice
        window.filelabelClick();
        EXPECT_EQ(view.closeCount, 0);

        view.QueueMenuAnswer(FileSelectionMenuItem::fpopupAccept);
        window.Button1Click();  // Alt+F
        // Three menus have opened, counting the one closed without a choice, so this one has index
        // 2.
        ASSERT_EQ(view.popups.size(), 3u);
        EXPECT_EQ(view.popups[2].menu, FileSelectionMenu::FilePopupMenu);
        EXPECT_EQ(view.popups[2].below, MenuTitle::filelabel);
        EXPECT_TRUE(view.popups[2].titleHighlighted);
        EXPECT_FALSE(view.titleHighlighted[MenuTitle::filelabel]);
        EXPECT_EQ(view.closeCount, 1);
    });
}

TEST_F(FileSelectionWindowTest, RightClickOnTheSelectedLabelOpensItsMenuAtThePointer) {
    session.selectedlist = {Plain("a"), Plain("b")};
    Show([&] {
        view.QueueMenuAnswer(FileSelectionMenuItem::spopupclearlist);
        window.selectedlabelContextPopup({300, 200});
        ASSERT_EQ(view.popups.size(), 1u);
        EXPECT_EQ(view.popups[0].menu, FileSelectionMenu::selectedPopup);
        // An ASSERT, because the lines below dereference the optional position.
        ASSERT_TRUE(view.popups[0].at);
        EXPECT_EQ(view.popups[0].at->x, 300);
        EXPECT_EQ(view.popups[0].at->y, 200);
        // Not the title's menu: the label keeps its colours.
        EXPECT_FALSE(view.popups[0].below);
        EXPECT_FALSE(view.popups[0].titleHighlighted);
        EXPECT_TRUE(session.selectedlist.empty());
        EXPECT_EQ(view.status[0], "0 file(s) selected for processing.");
    });
}

TEST_F(FileSelectionWindowTest, EachScrollBarSlidesItsOwnList) {
    window.dirscrollChange();
    window.filescrollChange();
    window.selectedscrollChange();
    EXPECT_THAT(view.slid, ElementsAre(SlidingList::DirectoryListBox1, SlidingList::FileListBox1,
                                       SlidingList::selectedlist));
}

TEST_F(FileSelectionWindowTest, VanishedEntryStopsTheCountWithAnErrorBox) {
    const auto gone = In("gone");
    session.selectedlist = {gone};
    Show([&] {
        // This box comes from the count at activation, before the action starts. The count ends at
        // the missing file, which is why the second panel stays empty below.
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].kind, desktop::MessageKind::Error);
        EXPECT_THAT(messages.shown()[0].text, HasSubstr(gone));
        // Activation got as far as the restore copy and the first panel.
        EXPECT_THAT(window.restorelist(), ElementsAre(gone));
        EXPECT_EQ(view.status[0], "1 file(s) selected for processing.");
        EXPECT_EQ(view.status[1], "");
        view.selectedFocus = 0;
        window.selectedlistMouseDown(desktop::MouseButton::Left);
        // Clicking the entry looks at the file again and fails again, adding a second box.
        EXPECT_EQ(messages.shown().size(), 2u);
        window.cancelbuttnClick();
    });
    EXPECT_EQ(view.execCount, 1);  // the window opened despite the error
    EXPECT_THAT(session.selectedlist, ElementsAre(gone));
}

TEST_F(FileSelectionWindowTest, RereadFileListShowsFilesDeletedSinceTheListWasRead) {
    window.RereadFileList();  // never shown: nothing to re-read
    EXPECT_EQ(view.fileItemsSetCount, 0);
    const auto a = Plain("a");
    Plain("b");
    // An empty action is enough here: activation alone reads the folder, and the list then holds a
    // and b.
    Show([] {});
    ASSERT_EQ(unlink(a.c_str()), 0);
    window.RereadFileList();
    EXPECT_THAT(view.fileItems, ElementsAre("b"));
}

// ---- files and folders handed over from outside --------------------------------

TEST_F(FileSelectionWindowTest, AddPathsAddsAsAddDoesAndReturnsTheFilesInTheOrderGiven) {
    const auto b = Plain("b.txt");
    const auto enc = Encrypted("enc.bin");
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
    const auto c = JoinPath(root, "sub/c.txt");
    // Written directly because Plain would drop the sub part from the path it returns.
    dir.Write("sub/c.txt", "c");
    session.selectedlist = {b};  // already listed: not twice

    // The relative names resolve against the current directory, which SetUp made the temporary
    // folder. A folder stands for the files in it, so "sub" yields c.txt.
    const auto added = window.AddPaths({"sub", b, "enc.bin"});

    // The answer follows the arguments and includes b although it was listed before, while the
    // selected list below is sorted and holds b once.
    EXPECT_THAT(added, ElementsAre(c, b, enc));
    EXPECT_THAT(session.selectedlist, ElementsAre(b, enc, c));
    EXPECT_THAT(view.SelectedTexts(), ElementsAre(b, enc, c));
    EXPECT_EQ(view.status[0], "3 file(s) selected for processing.");
    EXPECT_EQ(view.status[1], "1 files(s) encrypted.");
    EXPECT_THAT(messages.shown(), testing::IsEmpty());
}

TEST_F(FileSelectionWindowTest, AddPathsNamesWhatItCouldNotAddInOneWarning) {
    const auto a = Plain("a.txt");
    const auto added = window.AddPaths({"missing", a, "/dev/null"});
    EXPECT_THAT(added, ElementsAre(a));
    EXPECT_THAT(session.selectedlist, ElementsAre(a));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].kind, desktop::MessageKind::Warning);
    EXPECT_EQ(messages.shown()[0].text,
              "These were not added to the selected files list, as they are neither files nor "
              "folders:\n\nmissing\n/dev/null");

    // Without this the first warning would still be counted below.
    messages.Clear();
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) many.push_back("missing" + std::to_string(i));
    EXPECT_THAT(window.AddPaths(many), testing::IsEmpty());
    ASSERT_EQ(messages.shown().size(), 1u);
    // Ten names are spelled out, missing0 to missing9, and the remaining two of the twelve are
    // only counted.
    EXPECT_THAT(messages.shown()[0].text, HasSubstr("\nmissing9\n... and 2 more"));
    EXPECT_THAT(messages.shown()[0].text, testing::Not(HasSubstr("missing10")));
}

TEST_F(FileSelectionWindowTest, DroppedFilesAndFoldersJoinTheListWhileTheWindowIsOpen) {
    const auto a = Plain("a.txt");
    ASSERT_EQ(mkdir(dir.File("dropped").c_str(), 0700), 0);
    dir.Write("dropped/z.txt", "z");
    // A named pipe exists but is neither a regular file nor a folder, so it cannot be added.
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    Show([&] {
        // One usable path is enough for the drag to be accepted; it is refused when none of the
        // paths can be added.
        EXPECT_TRUE(window.FormDragOver({In("pipe"), In("dropped")}));
        EXPECT_FALSE(window.FormDragOver({In("pipe"), In("missing")}));
        window.FormDragDrop({In("dropped"), a});
        EXPECT_THAT(session.selectedlist, ElementsAre(a, In("dropped/z.txt")));
        EXPECT_EQ(view.status[0], "2 file(s) selected for processing.");
        window.cancelbuttnClick();  // a drop is undone by Cancel like any addition
    });
    EXPECT_THAT(session.selectedlist, testing::IsEmpty());
}

}  // namespace
}  // namespace tw
