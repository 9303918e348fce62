/*
 * Drives the main form's commands through a harness that stands in for the window, editor, message
 * boxes, dialogs, printer and help engine, while the files themselves are real ones in a temporary
 * folder. A test makes files, opens them through the form, queues the answers that the coming
 * questions will take, calls a command handler, and then compares what the form left in the view,
 * the editor, the session and on disk. Answers have to be queued before the command, because it
 * asks its questions and acts on them within the one call.
 */
#include "ui/main_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "files/file_error.h"

#include "tests/support/main_form_harness.h"

namespace tw {
namespace {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;
using test::MainFormHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kNoneSelected = "0 file(s) selected for processing.";

// Google Test builds a new fixture for each test, so queued answers, recorded boxes and the
// temporary folder never carry over from one test to the next.
class MainFormTest : public ::testing::Test {
  protected:
    MainFormHarness h;
};

// ---- start, status display, Undo ----

TEST_F(MainFormTest, StartsUntitledWithEmptyPanelsUndoOffAndSortedFonts) {
    MainFormHarness fresh;
    // The fonts are set before ShowStartState because that call builds the sorted list and picks
    // the entry matching the editor's font. "Sans" is there twice to show which of two equal
    // entries is picked.
    fresh.view.screenFonts = {"serif", "Sans", "Mono", "Sans"};
    fresh.editor.font = {"Sans", 8};
    fresh.form.ShowStartState();

    EXPECT_EQ(fresh.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(fresh.view.panels[0], kNoneSelected);
    // The start state leaves both file panels blank, unlike ShowCurrentFile("Untitled"), which
    // writes a size of 0 and a format.
    EXPECT_EQ(fresh.view.panels[1], "");
    EXPECT_EQ(fresh.view.panels[2], "");
    EXPECT_FALSE(fresh.view.undoEnabled);
    EXPECT_EQ(fresh.session.context.currentFile, "Untitled");
    EXPECT_EQ(fresh.session.settings, SettingsRecord::Defaults());
    EXPECT_TRUE(fresh.session.editorShown);
    // Alphabetical regardless of case; the last equal entry stays selected.
    EXPECT_THAT(fresh.view.fontItems, ElementsAre("Mono", "Sans", "Sans", "serif"));
    // The sorted entries are Mono 0, Sans 1, Sans 2 and serif 3, so the later Sans has index 2.
    EXPECT_EQ(fresh.view.fontIndex, 2);
    EXPECT_EQ(fresh.view.fontSizeText, "8");
}

TEST_F(MainFormTest, ShowingAFileFillsPanelsAndUntitledShowsTheEmptyState) {
    const auto paths = h.MakeFiles({{"plain.txt", "hello"}});
    h.session.context.chained = true;  // a plain file never shows CBC
    h.form.ShowCurrentFile(paths[0]);
    EXPECT_EQ(h.view.caption, paths[0] + " - Tarnwheel v1.51");
    // Showing a file does not select it: the session's list is still empty, and this panel counts
    // the list.
    EXPECT_EQ(h.view.panels[0], kNoneSelected);
    // The size is in bytes, 5 for "hello".
    EXPECT_EQ(h.view.panels[1], "Current File Size ... 5");
    EXPECT_EQ(h.view.panels[2], "Encoding format...NONENCODED");

    h.form.ShowCurrentFile("Untitled");
    EXPECT_EQ(h.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[1], "Current File Size ... 0");
    EXPECT_EQ(h.view.panels[2], "Encoding format...NONENCODED");
}

TEST_F(MainFormTest, ShowingAFileThatCannotBeOpenedThrowsAndEmptiesTheFilePanels) {
    const auto paths = h.MakeFiles({{"a.txt", "abc"}});
    // The first file fills the panels, so the empty ones below prove that the failed call cleared
    // them instead of leaving the size of a.txt.
    h.form.ShowCurrentFile(paths[0]);
    EXPECT_THROW(h.form.ShowCurrentFile(h.dir.File("gone.txt")), FileError);
    // The caption already names the missing file when the exception leaves the call, so a caller
    // that catches it finds the new name with blank panels.
    EXPECT_EQ(h.view.caption, h.dir.File("gone.txt") + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[1], "");
    EXPECT_EQ(h.view.panels[2], "");
}

TEST_F(MainFormTest, LoadingNeverEnablesUndoButTheFirstEditDoes) {
    const auto paths = h.MakeFiles({{"a.txt", "one\ntwo\n"}});
    h.Open(paths);
    // The editor holds CR LF breaks whatever the file has: the 8 bytes on disk become 10
    // characters here. Saving has to turn them back.
    EXPECT_EQ(h.editor.text, "one\r\ntwo\r\n");
    EXPECT_FALSE(h.editor.modified);
    EXPECT_GT(h.editor.focusCount, 0);
    // Loading replaces the editor's text too, yet it must not count as something the user could
    // undo.
    EXPECT_FALSE(h.view.undoEnabled);
    h.editor.Type("x");
    EXPECT_TRUE(h.view.undoEnabled);
}

// ---- browsing with editscroll ----

TEST_F(MainFormTest, BrowseArrowsDoNothingWithOneFile) {
    const auto paths = h.MakeFiles({{"a.txt", "a"}});
    h.Open(paths);
    // The unsaved edit would bring up the save question if the handler went on to change files, so
    // the absence of any box shows that it stopped before that.
    h.editor.Type("edited");
    h.view.ClickScroll(+1);
    h.form.editscrollClick();
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    EXPECT_EQ(h.session.viewedIndex, 0);
}

TEST_F(MainFormTest, BrowseRightViewsNextEntryAfterOfferingToSave) {
    const auto paths = h.MakeFiles({{"a.txt", "first"}, {"b.txt", "second"}, {"c.txt", "x"}});
    h.Open(paths);
    // The control's maximum is the last index, not the number of files: three files give 2.
    EXPECT_EQ(h.view.scrollMax, 2);
    h.editor.Type("changed ");
    h.boxes.QueueAnswer(MessageAnswer::No);

    // A click takes two calls in this order: the control moves first, then the form's handler acts
    // on the new position.
    h.view.ClickScroll(+1);
    h.form.editscrollClick();

    // The question names the file being left, although the control already stands on the next one.
    EXPECT_THAT(h.boxes.texts(), ElementsAre("Save changes to " + paths[0] + "?"));
    EXPECT_EQ(h.boxes.shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(h.session.viewedIndex, 1);
    EXPECT_EQ(h.view.caption, paths[1] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.editor.text, "second");
    EXPECT_FALSE(h.editor.modified);
    EXPECT_EQ(test::ReadAll(paths[0]), "first");  // No discarded the edit
}

TEST_F(MainFormTest, BrowseOntoAVanishedFileReportsItAndKeepsNoForeignText) {
    const auto paths = h.MakeFiles({{"a.txt", "first"}, {"b.txt", "second"}});
    h.Open(paths);
    // The file goes after Open, so its entry is still in the list and only the attempt to view it
    // fails.
    std::filesystem::remove(paths[1]);
    h.view.ClickScroll(+1);
    h.form.editscrollClick();
    // The text of a.txt was not edited, so no save question precedes the error and the single box
    // is the error itself.
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    // The browse control and the viewed index agree, and the editor holds
    // nothing a Save could write into the wrong file.
    EXPECT_EQ(h.session.viewedIndex, 1);
    EXPECT_EQ(h.view.scrollPosition, 1);
    EXPECT_EQ(h.editor.text, "");
}

// ---- Deselect File ----

TEST_F(MainFormTest, DeselectWithNothingSelectedSaysSo) {
    h.form.filemnudeselectClick();
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].text, "No file currently selected.");
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Information);
}

TEST_F(MainFormTest, DeselectCancelledChangesNothing) {
    const auto paths = h.MakeFiles({{"a.txt", "a"}, {"b.txt", "b"}});
    h.Open(paths);
    // The answer is queued first because the deselect question is asked inside the call below.
    h.boxes.QueueAnswer(MessageAnswer::Cancel);
    h.form.filemnudeselectClick();
    EXPECT_EQ(h.boxes.shown()[0].text,
              "This action will deselect the currently viewed file. Is this what you want to do?");
    EXPECT_EQ(h.boxes.shown()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(h.session.selectedlist, paths);
}

TEST_F(MainFormTest, DeselectingTheLastOfThreeViewsTheFirst) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "C"}});
    h.Open(paths);
    // Moves from index 0 to index 2 in one step, passing over b.txt.
    h.view.ClickScroll(+2);
    h.form.editscrollClick();
    ASSERT_EQ(h.session.viewedIndex, 2);

    // No answer is queued here, and the deselection still goes ahead, so the box's answer without
    // a queue counts as consent to this question.
    h.form.filemnudeselectClick();

    EXPECT_EQ(h.session.selectedlist, (std::vector<std::string>{paths[0], paths[1]}));
    // Removing index 2 leaves only 0 and 1, so the old index would point past the end. The view
    // goes back to the first entry, not to the neighbour at 1.
    EXPECT_EQ(h.session.viewedIndex, 0);
    EXPECT_EQ(h.view.scrollPosition, 0);
    EXPECT_EQ(h.view.scrollMax, 1);
    EXPECT_EQ(h.view.caption, paths[0] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], "2 file(s) selected for processing.");
    EXPECT_EQ(h.editor.text, "A");
    // The open form has to reread the list once, or it would still offer the entry that was just
    // removed.
    EXPECT_EQ(h.openform.rereadCount, 1);
}

TEST_F(MainFormTest, DeselectingTheOnlyEntryShowsUntitled) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}});
    h.Open(paths);
    h.form.filemnudeselectClick();
    EXPECT_THAT(h.session.selectedlist, IsEmpty());
    EXPECT_EQ(h.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], kNoneSelected);
    // Deselecting down to nothing shows a size of 0 and a format, while opening an empty list
    // leaves both panels blank.
    EXPECT_EQ(h.view.panels[1], "Current File Size ... 0");
    EXPECT_EQ(h.view.panels[2], "Encoding format...NONENCODED");
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    // The maximum is the number of entries less one, so an empty list gives -1.
    EXPECT_EQ(h.view.scrollMax, -1);
}

TEST_F(MainFormTest, DeselectOffersToSaveEditsBeforeTheNextFileReplacesThem) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    h.editor.Type("kept ");
    // Queued answers are used in the order the questions come up: the deselection is confirmed
    // first, and only then is the save offered.
    h.boxes.QueueAnswer(MessageAnswer::Ok);   // deselect
    h.boxes.QueueAnswer(MessageAnswer::Yes);  // save
    h.form.filemnudeselectClick();
    // Box 0 is the deselect question, so the save question is box 1.
    EXPECT_EQ(h.boxes.texts()[1], "Save changes to " + paths[0] + "?");
    // After a load the caret is at the start, so "kept " goes in front of "A".
    EXPECT_EQ(test::ReadAll(paths[0]), "kept A");
    EXPECT_EQ(h.editor.text, "B");
}

TEST_F(MainFormTest, DeselectWithTheEditorHiddenDropsTheOldTextAndLoadsNothing) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    h.editor.Type("edit ");
    // The editor is hidden only after the edit, so there is unsaved text left to ask about even
    // though nobody can see it.
    h.session.editorShown = false;
    h.boxes.QueueAnswer(MessageAnswer::Ok);
    // This No answers the save question, which is still asked while the editor is hidden.
    h.boxes.QueueAnswer(MessageAnswer::No);
    h.form.filemnudeselectClick();
    EXPECT_EQ(h.view.caption, paths[1] + " - Tarnwheel v1.51");
    // With the editor hidden, b.txt is viewed but not loaded. The old text has to go all the same,
    // since the caption now names another file.
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    // Nothing of a.txt can now be saved into b.txt.
    h.form.FileSave();
    // Because the text of b.txt was never loaded, Save asks for a name instead of writing to the
    // viewed path. No name is queued, so nothing is written.
    EXPECT_EQ(h.saveDialog.shownTitles, (std::vector<std::string>{"Save " + paths[1] + " as"}));
    EXPECT_EQ(test::ReadAll(paths[1]), "B");
}

// ---- New, Open ----

TEST_F(MainFormTest, NewCreatesAnEmptyFileAndViewsIt) {
    const std::string name = h.dir.File("new.txt");
    h.saveDialog.QueueAnswer(name);
    h.form.FileNew();
    EXPECT_EQ(h.saveDialog.shownTitles,
              (std::vector<std::string>{"Provide filename and path for new, empty file"}));
    ASSERT_TRUE(test::Exists(name));
    EXPECT_EQ(test::SizeOf(name), 0);
    EXPECT_EQ(h.session.selectedlist, (std::vector<std::string>{name}));
    EXPECT_EQ(h.view.caption, name + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[1], "Current File Size ... 0");
    EXPECT_EQ(h.view.panels[2], "Encoding format...NONENCODED");
    // Typing into it and saving writes the new file, without a dialog.
    h.editor.Type("text");
    h.form.FileSave();
    EXPECT_EQ(test::ReadAll(name), "text");
    // The one title is from FileNew above, so Save added no dialog of its own.
    EXPECT_EQ(h.saveDialog.shownTitles.size(), 1u);
}

TEST_F(MainFormTest, NewOverExistingFileAsksAndOnlyYesReplacesIt) {
    const auto paths = h.MakeFiles({{"old.txt", "keep"}});
    // Each round queues its own file name and answer, since the command uses up both.
    for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Cancel}) {
        h.saveDialog.QueueAnswer(paths[0]);
        h.boxes.QueueAnswer(answer);
        h.form.FileNew();
        EXPECT_EQ(test::ReadAll(paths[0]), "keep");
    }
    // The loop has left one question per round. Box 0 belongs to the No round.
    EXPECT_EQ(h.boxes.texts()[0], "OK to overwrite " + paths[0]);
    EXPECT_EQ(h.boxes.shown()[0].buttons, MessageButtons::YesNoCancel);
    h.saveDialog.QueueAnswer(paths[0]);
    h.boxes.QueueAnswer(MessageAnswer::Yes);
    h.form.FileNew();
    // Yes replaces the old file with an empty one, so its 4 bytes are gone at once, before
    // anything is typed.
    EXPECT_EQ(test::SizeOf(paths[0]), 0);
}

TEST_F(MainFormTest, NameWithoutExtensionGetsTxt) {
    h.saveDialog.QueueAnswer(h.dir.File("notes"));
    // The extension is added before the file is created, so the file on disk already has the full
    // name.
    h.form.FileNew();
    EXPECT_TRUE(test::Exists(h.dir.File("notes.txt")));
}

TEST_F(MainFormTest, OpenViewsTheFirstChosenFile) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    EXPECT_EQ(h.openform.showCount, 1);
    EXPECT_EQ(h.session.viewedIndex, 0);
    EXPECT_EQ(h.view.scrollMax, 1);
    EXPECT_EQ(h.view.caption, paths[0] + " - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], "2 file(s) selected for processing.");
    EXPECT_EQ(h.editor.text, "A");
}

TEST_F(MainFormTest, OpenWithAnEmptyListShowsUntitledAndSaveThenAsksForAName) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}});
    // Opening a real file first gives the caption, panels and editor something that the empty list
    // must clear.
    h.Open(paths);
    h.Open({});
    EXPECT_EQ(h.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], kNoneSelected);
    EXPECT_EQ(h.view.panels[1], "");
    EXPECT_EQ(h.view.panels[2], "");
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    // The path of a.txt must be forgotten as well; otherwise this Save would write the empty text
    // over it.
    h.form.FileSave();
    EXPECT_EQ(h.saveDialog.shownTitles, (std::vector<std::string>{"Save Untitled as"}));
}

TEST_F(MainFormTest, AFileBeyondTheEditorLimitIsNotLoaded) {
    const std::string big = h.dir.File("big.txt");
    test::WriteAll(big, "");
    // Extending the file with truncate gives it a length one byte over the limit without writing
    // 20 million bytes.
    ASSERT_EQ(::truncate(big.c_str(), desktop::Editor::kMaxLength + 1), 0);
    const auto small = h.MakeFiles({{"small.txt", "small"}});
    // The small file comes first, so the editor holds its text when the big one is refused. That
    // text must not stay under the big file's name.
    h.Open({small[0], big});

    h.view.ClickScroll(+1);
    h.form.editscrollClick();

    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].text,
              big +
                  " is too large for the editor (more than 20000000 characters). It was not "
                  "loaded.");
    EXPECT_EQ(h.editor.text, "");
    EXPECT_FALSE(h.editor.modified);
    // Save cannot cut the file down to the empty editor text.
    h.form.FileSave();
    // Save falls back to asking for a name, and with none queued the file keeps its full length.
    EXPECT_EQ(h.saveDialog.shownTitles.size(), 1u);
    EXPECT_EQ(test::SizeOf(big), desktop::Editor::kMaxLength + 1);
}

TEST_F(MainFormTest, AFileJustWithinTheLimitLoadsWhenItsLineBreaksAreCrLf) {
    // 20000000 characters once each CR LF counts as one.
    std::string bytes(desktop::Editor::kMaxLength - 2, 'a');
    // That makes 19999998 letters and 4 break bytes, 20000002 bytes in all. A limit checked
    // against the plain file size would refuse this file.
    bytes += "\r\n\r\n";
    const auto paths = h.MakeFiles({{"edge.txt", bytes}});
    h.Open(paths);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    // The editor keeps both characters of each break, so its text is as long as the file even
    // though the limit counts a pair once.
    EXPECT_EQ(h.editor.text.size(), bytes.size());
}

// ---- Save, Save As ----

TEST_F(MainFormTest, SaveWritesTheEditedTextInTheFilesOwnLineBreaksAndKeepsItsMode) {
    const auto paths = h.MakeFiles({{"unix.txt", "one\ntwo\n"}});
    // 0640 differs from the 0644 that a newly created file gets under the common umask 022, so a
    // save that lost the mode would show.
    ASSERT_EQ(::chmod(paths[0].c_str(), 0640), 0);
    h.Open(paths);
    // Loading leaves the caret at the start, so it is moved to the end before the third line is
    // typed.
    h.editor.SetSelectionStart(static_cast<std::int64_t>(h.editor.text.size()));
    h.editor.Type("three\r\n");
    h.form.FileSave();
    // The file had LF breaks, so every CR LF is written back as LF, including the one just typed.
    EXPECT_EQ(test::ReadAll(paths[0]), "one\ntwo\nthree\n");
    EXPECT_FALSE(h.editor.modified);
    struct stat st {};
    ASSERT_EQ(::stat(paths[0].c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries and keeps the permission and
    // special bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(MainFormTest, SaveAsUntitledAddsTheFileAndViewsIt) {
    // Nothing has been opened, so the text belongs to no file and Save has to ask for a name.
    h.editor.Type("fresh text");
    const std::string name = h.dir.File("saved.txt");
    h.saveDialog.QueueAnswer(name);
    h.form.FileSave();
    EXPECT_EQ(h.saveDialog.shownTitles, (std::vector<std::string>{"Save Untitled as"}));
    EXPECT_EQ(test::ReadAll(name), "fresh text");
    EXPECT_EQ(h.session.selectedlist, (std::vector<std::string>{name}));
    EXPECT_EQ(h.view.caption, name + " - Tarnwheel v1.51");
    // "fresh text" is 10 bytes. The panel shows the size of the file as saved.
    EXPECT_EQ(h.view.panels[1], "Current File Size ... 10");
    EXPECT_FALSE(h.editor.modified);
}

TEST_F(MainFormTest, SaveAsANameAlreadyListedViewsItsEntryWithoutAddingIt) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    // The chosen name both exists on disk and stands in the list, so the overwrite question comes
    // first and the list must not gain a second entry.
    h.saveDialog.QueueAnswer(paths[1]);
    h.boxes.QueueAnswer(MessageAnswer::Yes);
    h.form.FileSaveAs();
    EXPECT_EQ(h.session.selectedlist, paths);
    // The view moves from a.txt to the entry of b.txt, and the browse control has to follow, or
    // the next arrow click would start from the wrong file.
    EXPECT_EQ(h.session.viewedIndex, 1);
    EXPECT_EQ(h.view.scrollPosition, 1);
    EXPECT_EQ(test::ReadAll(paths[1]), "A");
}

TEST_F(MainFormTest, SaveAsDropsAndRestoresTopmostAroundTheDialog) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}, {"b.txt", "B"}});
    h.Open(paths);
    h.session.settings.alwaysOnTop = 1;
    std::vector<bool> duringDialog;
    // Copies the calls made so far at the moment the dialog is up, which separates what happened
    // before it from what came after.
    h.saveDialog.whileShown = [&] { duringDialog = h.view.topmostCalls; };
    h.saveDialog.QueueAnswer(paths[1]);
    h.boxes.QueueAnswer(MessageAnswer::No);  // decline the overwrite
    h.form.FileSaveAs();

    EXPECT_EQ(h.saveDialog.shownTitles.back(), "Save " + paths[0] + " as");
    // Topmost is already off while the dialog is shown, so the main window cannot cover it.
    EXPECT_THAT(duringDialog, ElementsAre(false));
    // The restoring call comes after the dialog, even though the declined overwrite ends the
    // command without a save.
    EXPECT_THAT(h.view.topmostCalls, ElementsAre(false, true));
    EXPECT_EQ(test::ReadAll(paths[1]), "B");
    EXPECT_EQ(test::ReadAll(paths[0]), "A");
}

TEST_F(MainFormTest, TopmostIsLeftAloneWhenTheOptionIsOff) {
    h.form.FileSaveAs();
    h.form.FilePrint();
    EXPECT_THAT(h.view.topmostCalls, IsEmpty());
}

TEST_F(MainFormTest, SaveFailureIsReportedAndKeepsTheTextModified) {
    const std::string folder = h.dir.File("sub");
    std::filesystem::create_directory(folder);
    test::WriteAll(folder + "/a.txt", "A");
    h.Open({folder + "/a.txt"});
    h.editor.Type("edit ");
    // With the whole folder gone the write cannot succeed, even for root, whom a read-only mode
    // would not stop.
    std::filesystem::remove_all(folder);
    h.form.FileSave();
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    // The text stays marked as modified, so closing or browsing later still offers to save it.
    EXPECT_TRUE(h.editor.modified);
    EXPECT_EQ(h.editor.text, "edit A");
}

// ---- closing ----

TEST_F(MainFormTest, CloseQueryWithAFailingSaveReportsItAndStaysOpen) {
    const std::string folder = h.dir.File("sub");
    std::filesystem::create_directory(folder);
    test::WriteAll(folder + "/a.txt", "A");
    h.Open({folder + "/a.txt"});
    h.editor.Type("edit ");
    std::filesystem::remove_all(folder);
    h.boxes.QueueAnswer(MessageAnswer::Yes);

    // The user asked for a save that did not happen, so the query refuses the close; allowing it
    // would lose the edit.
    EXPECT_FALSE(h.form.FormCloseQuery());
    // Box 0 is the save question and box 1 the error that followed the Yes.
    ASSERT_EQ(h.boxes.shown().size(), 2u);
    EXPECT_EQ(h.boxes.shown()[1].kind, MessageKind::Error);
    EXPECT_TRUE(h.editor.modified);
}

TEST_F(MainFormTest, CloseQueryLetsTheWindowCloseAfterNoOrASave) {
    const auto paths = h.MakeFiles({{"a.txt", "A"}});
    h.Open(paths);
    EXPECT_TRUE(h.form.FormCloseQuery());  // unmodified: no question
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    h.editor.Type("B");
    h.boxes.QueueAnswer(MessageAnswer::Yes);
    EXPECT_TRUE(h.form.FormCloseQuery());
    EXPECT_EQ(test::ReadAll(paths[0]), "BA");
}

TEST_F(MainFormTest, ExitClosesThroughTheCloseQueryAndRestoresTopmostWhenRefused) {
    h.session.settings.alwaysOnTop = 1;
    // Stands for a window whose close query refuses, which leaves the program running.
    h.view.onClose = [] { return false; };
    h.form.FileExit();
    EXPECT_FALSE(h.view.closed);
    // The window lives on after a refused close, so the topmost state that was dropped for any
    // question is put back.
    EXPECT_THAT(h.view.topmostCalls, ElementsAre(false, true));

    // Clears the recorded calls so that the second half is judged on its own.
    h.view.topmostCalls.clear();
    // Now the form's own query decides. Nothing was edited, so it agrees without a question.
    h.view.onClose = [this] { return h.form.FormCloseQuery(); };
    h.form.FileExit();
    EXPECT_TRUE(h.view.closed);
    // A closed window gets no restoring call.
    EXPECT_THAT(h.view.topmostCalls, ElementsAre(false));
}

// ---- printing ----

TEST_F(MainFormTest, PrintWritesEachLineBelowALeadingSpaceAndBreaksPages) {
    h.editor.SetText("one\r\ntwo\r\nthree\r\n", desktop::TextEncoding::Utf8);
    h.editor.font = {"Mono", 12};
    h.printer.pageHeight = 650;  // after "two" (y 570) another line would pass the bottom
    h.form.FilePrint();
    EXPECT_THAT(
        h.printer.calls,
        ElementsAre("pageheight", "dialog", "font Mono 12", "begin", "text 250 270  ",
                    "text 250 370 one", "text 250 470 two", "page", "text 250 270 three", "end"));
}

TEST_F(MainFormTest, PrintEndsWithAnEmptyPageWhenTheLastLineLeavesNoRoom) {
    h.editor.SetText("one\r\ntwo", desktop::TextEncoding::Utf8);
    // After "one" y is 470, and 470 + 100 just fits 570. After "two" the next line would end at
    // 670, so the page is broken right after printing, even though no line follows.
    h.printer.pageHeight = 570;
    h.form.FilePrint();
    EXPECT_THAT(h.printer.calls,
                ElementsAre("pageheight", "dialog", "font Sans 8", "begin", "text 250 270  ",
                            "text 250 370 one", "text 250 470 two", "page", "end"));
}

TEST_F(MainFormTest, PrintHandsLatin1TextToThePrinterAsUtf8) {
    // In Latin-1 the accented letter is the single byte E9; in UTF-8 it is the two bytes C3 A9.
    h.editor.SetText("caf\xE9", desktop::TextEncoding::Latin1);
    h.form.FilePrint();
    // The calls before it are the page height, the dialog, the font, begin and the leading space,
    // which puts the first text line at index 5.
    EXPECT_EQ(h.printer.calls[5], "text 250 370 caf\xC3\xA9");
}

TEST_F(MainFormTest, PrintCancelledOrFailingRestoresTopmost) {
    h.session.settings.alwaysOnTop = 1;
    h.editor.SetText("x", desktop::TextEncoding::Utf8);
    h.printer.dialogAnswer = false;
    h.form.FilePrint();
    // A cancelled dialog ends the command before the font is set or a job is begun.
    EXPECT_THAT(h.printer.calls, ElementsAre("pageheight", "dialog"));
    EXPECT_THAT(h.view.topmostCalls, ElementsAre(false, true));

    h.printer.dialogAnswer = true;
    // The failure comes after the dialog was accepted. Its text has to reach the message box
    // unchanged.
    h.printer.failOnBegin = "The printer is out of paper";
    h.form.FilePrint();
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].text, "The printer is out of paper");
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    // The calls add up over both prints: one false and true pair for the cancelled one, another
    // for the failing one.
    EXPECT_THAT(h.view.topmostCalls, ElementsAre(false, true, false, true));
}

// ---- edit, font, help ----

TEST_F(MainFormTest, EditCommandsWorkOnTheSelectionAndLeaveTheUndoControlsToTheChangeEvent) {
    h.editor.SetText("hello world", desktop::TextEncoding::Utf8);
    h.form.ShowCurrentFile("Untitled");  // fresh text: the next change does not enable Undo
    h.editor.SetSelectionStart(0);
    // Six characters take in the space after "hello".
    h.editor.SetSelectionLength(6);
    h.form.EditCopy();
    EXPECT_EQ(h.editor.clipboard, "hello ");
    EXPECT_FALSE(h.view.undoEnabled);
    h.form.EditCut();
    EXPECT_EQ(h.editor.text, "world");
    // The caret goes behind "world", so the paste adds to the end.
    h.editor.SetSelectionStart(5);
    h.form.EditPaste();
    EXPECT_EQ(h.editor.text, "worldhello ");
    EXPECT_TRUE(h.view.undoEnabled);
    // Undo takes back only the paste; the earlier cut stays.
    h.form.EditUndo();
    EXPECT_EQ(h.editor.text, "world");
}

TEST_F(MainFormTest, FontNameChangeTakesOnlyASelectedEntry) {
    // An empty value means that no list entry is selected, and the font must then stay as it is.
    h.view.selectedFontName.reset();
    h.form.FontNameChange();
    EXPECT_EQ(h.editor.font.name, "Sans");
    h.view.selectedFontName = "Mono";
    h.form.FontNameChange();
    EXPECT_EQ(h.editor.font.name, "Mono");
}

// Each row gives the typed text and its outcome. The test starts from size 8, so an expected 8
// means that the size was left alone.
struct FontSizeCase {
    const char* name;
    const char* text;
    int expectedSize;
    bool error;
};

class FontSizeTest : public ::testing::TestWithParam<FontSizeCase> {};

TEST_P(FontSizeTest, ChangesTheSizeOnlyForAWholeNumberAboveZero) {
    MainFormHarness h;
    h.editor.font = {"Sans", 8};
    h.view.fontSizeText = GetParam().text;
    h.form.FontSizeChange();
    EXPECT_EQ(h.editor.font.pointSize, GetParam().expectedSize);
    EXPECT_EQ(h.boxes.shown().size(), GetParam().error ? 1u : 0u);
}

// Zero, negative numbers and an emptied box are ignored without a message, since they can occur
// while a size is being typed; text that is not a whole number brings up one. The empty prefix
// keeps the test names short.
INSTANTIATE_TEST_SUITE_P(, FontSizeTest,
                         ::testing::Values(FontSizeCase{"Twelve", "12", 12, false},
                                           FontSizeCase{"Zero", "0", 8, false},
                                           FontSizeCase{"Negative", "-3", 8, false},
                                           FontSizeCase{"Letters", "abc", 8, true},
                                           FontSizeCase{"TrailingJunk", "12pt", 8, true},
                                           FontSizeCase{"Emptied", "", 8, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MainFormTest, HelpCommandsAskTheEngineAboutTheHelpFile) {
    h.form.HelpContents();
    h.form.HelpSearch();
    h.form.HelpHowToUse();
    // The first two calls carry the path of the help file, but the how-to call goes without one.
    EXPECT_THAT(h.help.calls, ElementsAre("contents /opt/tarnwheel/Tarnwhel.hlp",
                                          "search /opt/tarnwheel/Tarnwhel.hlp []", "howto"));
}

}  // namespace
}  // namespace tw
