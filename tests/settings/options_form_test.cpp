/*
 * Drives the options form through a fake window and checks where each choice ends up: in the
 * settings record held by the session, in calls to the main window's frame, and in the settings
 * file. LoadSettings reads the file and selects the matching radio items; a group whose item
 * changes runs the same action as a user's pick. Picks change memory at once, while the file is
 * written when the window closes or when a first start stores the defaults. Tests of picks
 * therefore load the defaults first, which leaves the frame untouched.
 */
#include "settings/options_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tests/support/fake_options_window.h"
#include "tests/support/main_form_harness.h"
#include "tests/support/row_name.h"
#include "tests/support/scripted_administrator_check.h"

namespace tw {
namespace {

using desktop::MessageAnswer;
using desktop::MessageKind;
using G = desktop::OptionGroup;
using Bytes = std::array<std::uint8_t, SettingsRecord::kSize>;
using Items = std::array<int, 9>;  // RadioGroup1 to RadioGroup9
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Shows a failing row by its name in GoogleTest's output; types without a name member keep the
// default printing.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// These items stand for the default record 2, 0, 0, 1, 0, 1, 1, 0, 0. The engine item is the byte
// minus one, so engine 2 is item 1. From RadioGroup3 on, item 0 is on and item 1 is off;
// RadioGroup2 is the other way round. Groups do not follow the byte order: RadioGroup5 shows byte
// 1 and RadioGroup4 byte 2.
constexpr Items kInitialItems{1, 0, 0, 1, 1, 0, 0, 1, 1};

// The length comes from the array, so zero bytes stay in the string instead of ending it.
std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class OptionsFormTest : public ::testing::Test {
  protected:
    OptionsFormTest() {
        view.presenter = &form;
        // The window's own close box has to pass through the form too, since that is where the
        // settings are written; the form's result goes back to the window.
        view.onClose = [this] { return form.FormClose(); };
        // Before the settings are loaded every byte is 0.
        h.session.settings = SettingsRecord{};
    }

    // Starts as the program does without a settings file: the defaults.
    void LoadDefaults() { ASSERT_TRUE(form.LoadSettings()); }
    // Gives the permission bits as four octal digits, without the file type, or a word that
    // matches no mode if stat fails.
    std::string FileMode(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return "missing";
        char text[8];
        std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
        return text;
    }

    // The harness comes first because the settings path and the form are built from it, and the
    // form comes last because it takes everything above. Neither folder in the path exists until a
    // test or the form creates it.
    test::MainFormHarness h;
    test::FakeOptionsWindowView view;
    test::FakeMainWindowFrame frame;
    test::ScriptedAdministratorCheck admin;
    std::string settingsPath = h.dir.File("config/tarnwheel/tarnwhl2.ini");
    TOptionsForm form{h.session, {view, frame, h.boxes}, h.form, admin, settingsPath};
};

// ---- loading ----

TEST_F(OptionsFormTest, StartsWithTheDefaultsSelectedAndTheEncryptionCaption) {
    // Nothing is loaded yet, so these items are the window's own starting selection. Loading
    // depends on it: an action runs only where the stored item differs from the one already
    // selected.
    EXPECT_EQ(view.items, kInitialItems);
    EXPECT_EQ(view.caption, "Encryption Options");
    EXPECT_EQ(view.page, 2);
    EXPECT_FALSE(view.shown);
}

TEST_F(OptionsFormTest, FirstStartWritesTheDefaultsPrivatelyAndRunsNoAction) {
    ASSERT_TRUE(form.LoadSettings());
    EXPECT_EQ(h.session.settings, SettingsRecord::Defaults());
    EXPECT_EQ(test::ReadAll(settingsPath), AsString({2, 0, 0, 1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(FileMode(settingsPath), "0600");
    EXPECT_EQ(FileMode(h.dir.File("config/tarnwheel")), "0700");
    EXPECT_EQ(view.items, kInitialItems);
    // The defaults equal the starting selection, so no group changes and no action reaches the
    // main window.
    EXPECT_THAT(frame.calls, IsEmpty());
    EXPECT_EQ(admin.calls, 0);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
}

// The record is what memory holds once the actions have run, so it can differ from fileBytes,
// which the file itself must still contain.
struct LoadRow {
    const char* name;
    std::string fileBytes;
    Bytes record;  // after loading
    Items items;
    std::vector<std::string> frameCalls;
    bool chained;
    bool editorShown;
};

class LoadSettingsCase : public OptionsFormTest, public ::testing::WithParamInterface<LoadRow> {};

TEST_P(LoadSettingsCase, SelectsTheStoredItemsAndRunsTheirActions) {
    const LoadRow& row = GetParam();
    std::filesystem::create_directories(h.dir.File("config/tarnwheel"));
    test::WriteAll(settingsPath, row.fileBytes);

    ASSERT_TRUE(form.LoadSettings());
    EXPECT_EQ(h.session.settings.ToBytes(), row.record);
    EXPECT_EQ(view.items, row.items);
    EXPECT_THAT(frame.calls, ElementsAreArray(row.frameCalls));
    EXPECT_EQ(h.session.context.chained, row.chained);
    EXPECT_EQ(h.session.editorShown, row.editorShown);
    // Loading never writes the file.
    EXPECT_EQ(test::ReadAll(settingsPath), row.fileBytes);
    EXPECT_EQ(admin.calls, 0);
}

// A changed item runs its action, which writes the byte anew. Engine byte 7 would be item 6, is
// held to the last item, 2, and comes back as 3. In OtherValuesAreOff, bytes 5 and 6 hold 2: their
// groups move from on to off and store 0. Bytes 4 and 8 hold 2 as well, but their groups are off
// already, so the 2 stays. Menu only turns the stored editor byte 1 into 0, because its action
// hides the editor.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadSettingsCase,
    ::testing::Values(
        // Every byte stays 0: no engine item, every option off, the editor too.
        LoadRow{"Empty",
                "",
                {0, 0, 0, 0, 0, 0, 0, 0, 0},
                {-1, 0, 1, 1, 1, 1, 1, 1, 1},
                {"editor hidden", "height 100"},
                false,
                false},
        LoadRow{"Defaults",
                AsString({2, 0, 0, 1, 0, 1, 1, 0, 0}),
                {2, 0, 0, 1, 0, 1, 1, 0, 0},
                kInitialItems,
                {},
                false,
                true},
        // The bytes a short file lacks stay 0.
        LoadRow{"FiveBytes",
                AsString({1, 0, 1, 1, 1}),
                {1, 0, 1, 1, 1, 0, 0, 0, 0},
                {0, 1, 1, 0, 1, 0, 1, 1, 1},
                {"topmost on"},
                true,
                true},
        LoadRow{"EngineZeroSelectsNoEngine",
                AsString({0, 0, 0, 1, 0, 1, 1, 0, 0}),
                {0, 0, 0, 1, 0, 1, 1, 0, 0},
                {-1, 0, 0, 1, 1, 0, 0, 1, 1},
                {},
                false,
                true},
        LoadRow{"EngineOneStoresOneAgain",
                AsString({1, 0, 0, 1, 0, 1, 1, 0, 0}),
                {1, 0, 0, 1, 0, 1, 1, 0, 0},
                {0, 0, 0, 1, 1, 0, 0, 1, 1},
                {},
                false,
                true},
        LoadRow{"EngineSevenIsTheLastEngine",
                AsString({7, 0, 0, 1, 0, 1, 1, 0, 0}),
                {3, 0, 0, 1, 0, 1, 1, 0, 0},
                {2, 0, 0, 1, 1, 0, 0, 1, 1},
                {},
                false,
                true},
        LoadRow{"MenuOnlyForcesTheEditorHidden",
                AsString({2, 1, 0, 1, 0, 1, 1, 0, 0}),
                {2, 1, 0, 0, 0, 1, 1, 0, 0},
                {1, 0, 0, 1, 0, 1, 0, 1, 1},
                {"client 0", "width 292", "editor hidden"},
                false,
                false},
        LoadRow{"EditorHidden",
                AsString({2, 0, 0, 0, 0, 1, 1, 0, 0}),
                {2, 0, 0, 0, 0, 1, 1, 0, 0},
                {1, 0, 0, 1, 1, 1, 0, 1, 1},
                {"editor hidden", "height 100"},
                false,
                false},
        LoadRow{"ChainingSetsChained",
                AsString({2, 0, 0, 1, 1, 1, 1, 0, 0}),
                {2, 0, 0, 1, 1, 1, 1, 0, 0},
                {1, 1, 0, 1, 1, 0, 0, 1, 1},
                {},
                true,
                true},
        // Only 1 is on. A group whose off item is selected already runs no
        // action, so such a byte keeps its stored value.
        LoadRow{"OtherValuesAreOff",
                AsString({2, 0, 0, 1, 2, 2, 2, 0, 2}),
                {2, 0, 0, 1, 2, 0, 0, 0, 2},
                {1, 0, 1, 1, 1, 0, 1, 1, 1},
                {},
                false,
                true}),
    test::RowName{});

TEST_F(OptionsFormTest, AdministratorCheckComesLastAndSelectsRequired) {
    std::filesystem::create_directories(h.dir.File("config/tarnwheel"));
    test::WriteAll(settingsPath, AsString({1, 0, 0, 1, 0, 1, 1, 1, 1}));
    Items atCheck{};
    // Copies the selection at the moment the password is asked for. RadioGroup9 is already 0 there
    // and RadioGroup8 still 1: the other settings are applied first, and Required is selected only
    // after the check is passed.
    admin.whileAsked = [&] { atCheck = view.items; };

    ASSERT_TRUE(form.LoadSettings());
    EXPECT_EQ(admin.calls, 1);
    EXPECT_EQ(atCheck, (Items{0, 0, 0, 1, 1, 0, 0, 1, 0}));
    EXPECT_EQ(view.ItemIndex(G::RadioGroup8), 0);
    EXPECT_EQ(h.session.settings.adminRequired, 1);
}

TEST_F(OptionsFormTest, CancelledAdministratorCheckEndsTheProgram) {
    std::filesystem::create_directories(h.dir.File("config/tarnwheel"));
    test::WriteAll(settingsPath, AsString({2, 0, 0, 1, 0, 1, 1, 1, 0}));
    // A refused check makes LoadSettings return false, the sign to end the program, and leaves
    // RadioGroup8 on item 1.
    admin.answer = false;
    EXPECT_FALSE(form.LoadSettings());
    EXPECT_EQ(admin.calls, 1);
    EXPECT_EQ(view.ItemIndex(G::RadioGroup8), 1);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
}

TEST_F(OptionsFormTest, UnreadableSettingsEndTheProgramBeforeTheCheck) {
    std::filesystem::create_directories(settingsPath);  // a folder cannot be read as a file
    // A missing file gives the defaults, but an unreadable one stops the start with an error that
    // names the path. The byte that would call for the check was never read, so the administrator
    // is not asked.
    EXPECT_FALSE(form.LoadSettings());
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_THAT(h.boxes.texts()[0], ::testing::HasSubstr(settingsPath));
    EXPECT_EQ(admin.calls, 0);
}

TEST_F(OptionsFormTest, DefaultsThatCannotBeWrittenAreReportedAndKept) {
    // A plain file in the folder's place makes saving impossible. That is not fatal: loading still
    // returns true, and the program runs on the defaults in memory.
    test::WriteAll(h.dir.File("config"), "not a folder");
    ASSERT_TRUE(form.LoadSettings());
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(h.session.settings, SettingsRecord::Defaults());
}

// ---- selecting and the click actions ----

TEST_F(OptionsFormTest, SelectingFromCodeFollowsTheSelectionRule) {
    LoadDefaults();
    form.SelectItem(G::RadioGroup5, 1);  // already selected: nothing
    EXPECT_THAT(frame.calls, IsEmpty());
    // The action for item 2 stores 2 + 1 = 3. Selecting none afterwards runs no action, so the
    // engine byte keeps its 3 although the group shows nothing.
    form.SelectItem(G::RadioGroup1, 9);  // beyond the last: the last
    EXPECT_EQ(view.ItemIndex(G::RadioGroup1), 2);
    EXPECT_EQ(h.session.settings.engine, 3);
    form.SelectItem(G::RadioGroup1, -5);  // below -1: none, and no action
    EXPECT_EQ(view.ItemIndex(G::RadioGroup1), -1);
    EXPECT_EQ(h.session.settings.engine, 3);
}

struct ClickRow {
    const char* name;
    std::vector<std::pair<G, int>> picks;
    std::vector<std::string> frameCalls;
    std::uint8_t menuOnly;
    std::uint8_t showEditor;
    std::uint8_t alwaysOnTop;
    bool editorShown;
};

class ClickCase : public OptionsFormTest, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(ClickCase, SetsTheMainWindowAsDesigned) {
    LoadDefaults();
    // Loading the defaults made no frame calls, so the list compared below holds just what these
    // picks caused, in order.
    for (const auto& [group, item] : GetParam().picks) view.Pick(group, item);
    EXPECT_THAT(frame.calls, ElementsAreArray(GetParam().frameCalls));
    EXPECT_EQ(h.session.settings.menuOnly, GetParam().menuOnly);
    EXPECT_EQ(h.session.settings.showEditor, GetParam().showEditor);
    EXPECT_EQ(h.session.settings.alwaysOnTop, GetParam().alwaysOnTop);
    EXPECT_EQ(h.session.editorShown, GetParam().editorShown);
}

// The calls depend on what earlier picks left behind. Returning to the full toolbar gives client
// 52 while the editor is hidden, but client 390 when it is shown. Showing the editor from
// menu-only mode also leaves that mode, so menuOnly goes back to 0 without a pick in RadioGroup5.
// A pick of the item already selected runs no action, as when loading.
INSTANTIATE_TEST_SUITE_P(
    Interface, ClickCase,
    ::testing::Values(
        ClickRow{"MenuOnly",
                 {{G::RadioGroup5, 0}},
                 {"client 0", "width 292", "editor hidden"},
                 1,
                 0,
                 0,
                 false},
        ClickRow{"MenuOnlyThenShowEditorRestoresTheToolbarFirst",
                 {{G::RadioGroup5, 0}, {G::RadioGroup6, 0}},
                 {"client 0", "width 292", "editor hidden", "editor shown", "client 390",
                  "width 600", "height 480"},
                 0,
                 1,
                 0,
                 true},
        ClickRow{
            "HideEditor", {{G::RadioGroup6, 1}}, {"editor hidden", "height 100"}, 0, 0, 0, false},
        ClickRow{"FullToolbarWithTheEditorHidden",
                 {{G::RadioGroup6, 1}, {G::RadioGroup5, 0}, {G::RadioGroup5, 1}},
                 {"editor hidden", "height 100", "client 0", "width 292", "client 52", "width 600"},
                 0,
                 0,
                 0,
                 false},
        ClickRow{"ShowEditorAgain",
                 {{G::RadioGroup6, 1}, {G::RadioGroup6, 0}},
                 {"editor hidden", "height 100", "editor shown", "height 480"},
                 0,
                 1,
                 0,
                 true},
        ClickRow{"AlwaysVisibleAndBack",
                 {{G::RadioGroup4, 0}, {G::RadioGroup4, 1}},
                 {"topmost on", "topmost off"},
                 0,
                 1,
                 0,
                 true},
        ClickRow{"PickingTheSelectedItemChangesNothing",
                 {{G::RadioGroup5, 1}, {G::RadioGroup6, 0}, {G::RadioGroup4, 1}},
                 {},
                 0,
                 1,
                 0,
                 true}),
    test::RowName{});

TEST_F(OptionsFormTest, AlwaysOnTopPutsTheOptionsWindowOnTopEitherWay) {
    LoadDefaults();
    view.Pick(G::RadioGroup4, 0);
    EXPECT_TRUE(frame.topmost);
    EXPECT_EQ(view.topmostCount, 1);
    view.Pick(G::RadioGroup4, 1);
    EXPECT_FALSE(frame.topmost);
    // This counts how often the options window was put on top. It reaches 2 because the window is
    // raised again even when the main window stops being topmost.
    EXPECT_EQ(view.topmostCount, 2);
}

TEST_F(OptionsFormTest, ChainingIsTheReversedGroupAndSwitchesChainedAtOnce) {
    LoadDefaults();
    // Item 1 is the on choice in this group. The context follows the pick directly, without
    // waiting for the window to close.
    view.Pick(G::RadioGroup2, 1);  // "Encrypt Password with &Encrypted Data"
    EXPECT_EQ(h.session.settings.chaining, 1);
    EXPECT_TRUE(h.session.context.chained);
    EXPECT_FALSE(view.shown);
    view.Pick(G::RadioGroup2, 0);  // "Encrypt Password with &Itself"
    EXPECT_EQ(h.session.settings.chaining, 0);
    EXPECT_FALSE(h.session.context.chained);
}

// The byte field is an index into the record: RadioGroup8, item 0, byte 7, value 1 means that
// picking Required stores 1 in the eighth byte.
struct ByteRow {
    const char* name;
    G group;
    int item;
    std::size_t byte;
    std::uint8_t value;
};

class ByteCase : public OptionsFormTest, public ::testing::WithParamInterface<ByteRow> {};

TEST_P(ByteCase, StoresItsByteInMemoryOnly) {
    LoadDefaults();
    // Loading has just written the defaults, so the file exists and must still hold them after the
    // pick.
    const std::string stored = test::ReadAll(settingsPath);
    view.Pick(GetParam().group, GetParam().item);
    EXPECT_EQ(h.session.settings.ToBytes()[GetParam().byte], GetParam().value);
    EXPECT_EQ(test::ReadAll(settingsPath), stored);
}

INSTANTIATE_TEST_SUITE_P(Groups, ByteCase,
                         ::testing::Values(ByteRow{"TextEngine", G::RadioGroup1, 0, 0, 1},
                                           ByteRow{"VavezodavEngine", G::RadioGroup1, 2, 0, 3},
                                           ByteRow{"OnlyTheViewedFile", G::RadioGroup3, 1, 5, 0},
                                           ByteRow{"NoChecksum", G::RadioGroup7, 1, 6, 0},
                                           ByteRow{"AdministratorRequired", G::RadioGroup8, 0, 7,
                                                   1},
                                           ByteRow{"ScrambleNames", G::RadioGroup9, 0, 8, 1}),
                         test::RowName{});

TEST_F(OptionsFormTest, RequiringTheAdministratorAsksNothingNow) {
    LoadDefaults();
    // The stored 1 takes effect at a later LoadSettings, which runs the check when it finds that
    // value in the file.
    view.Pick(G::RadioGroup8, 0);
    EXPECT_EQ(admin.calls, 0);
}

TEST_F(OptionsFormTest, ShowingTheEditorLoadsTheViewedFile) {
    LoadDefaults();
    const auto paths = h.MakeFiles({{"a.txt", "first"}, {"b.txt", "second"}});
    h.Open(paths);
    h.Browse(1);
    view.Pick(G::RadioGroup6, 1);
    // With the file changed behind the hidden editor, the text can be right only if showing the
    // editor reads it again. That reading must not count as an edit.
    test::WriteAll(paths[1], "changed while hidden");
    view.Pick(G::RadioGroup6, 0);
    EXPECT_EQ(h.editor.text, "changed while hidden");
    EXPECT_FALSE(h.editor.modified);
}

// ---- hiding edited text ----

class HideEditedText : public OptionsFormTest {
  protected:
    void SetUp() override {
        LoadDefaults();
        path = h.MakeFiles({{"notes.txt", "old"}})[0];
        h.Open({path});
        // The typed text goes in front, so the editor holds "new old" while the file still holds
        // "old". This unsaved difference is what brings up the question in the tests below.
        h.editor.Type("new ");
    }
    std::string path;
};

TEST_F(HideEditedText, OffersTheSaveAndNoDropsNothingYet) {
    h.boxes.QueueAnswer(MessageAnswer::No);
    // Answering No does not call off the hiding: the editor goes and the file keeps its old text.
    view.Pick(G::RadioGroup6, 1);
    EXPECT_THAT(h.boxes.texts(), ElementsAre("Save changes to " + path + "?"));
    EXPECT_FALSE(frame.editorVisible);
    EXPECT_EQ(test::ReadAll(path), "old");
}

TEST_F(HideEditedText, YesSavesBeforeTheEditorGoes) {
    h.boxes.QueueAnswer(MessageAnswer::Yes);
    view.Pick(G::RadioGroup6, 1);
    EXPECT_EQ(test::ReadAll(path), "new old");
    EXPECT_FALSE(frame.editorVisible);
    EXPECT_EQ(view.ItemIndex(G::RadioGroup6), 1);
}

TEST_F(HideEditedText, MenuOnlyOffersTheSaveOnce) {
    h.boxes.QueueAnswer(MessageAnswer::No);
    // Menu only hides the editor as part of its action and so needs the same offer. The single box
    // shows that the two groups do not both ask.
    view.Pick(G::RadioGroup5, 0);
    EXPECT_THAT(h.boxes.texts(), ElementsAre("Save changes to " + path + "?"));
    EXPECT_FALSE(frame.editorVisible);
}

// The question is the first box and the error the second. A failed save calls off the whole
// change: both groups are back on their former items, the frame was not touched and the text is
// still unsaved. The second round can therefore start from the same state as the first.
TEST_F(HideEditedText, AFailedSaveKeepsTheEditorShown) {
    std::filesystem::remove_all(h.dir.path());  // nowhere left to save to
    for (const G group : {G::RadioGroup6, G::RadioGroup5}) {
        h.boxes.Clear();
        h.boxes.QueueAnswer(MessageAnswer::Yes);
        view.Pick(group, group == G::RadioGroup6 ? 1 : 0);
        ASSERT_EQ(h.boxes.shown().size(), 2u);
        EXPECT_EQ(h.boxes.shown()[1].kind, MessageKind::Error);
        EXPECT_TRUE(frame.editorVisible);
        EXPECT_THAT(frame.calls, IsEmpty());
        EXPECT_EQ(view.ItemIndex(G::RadioGroup6), 0);
        EXPECT_EQ(view.ItemIndex(G::RadioGroup5), 1);
        EXPECT_TRUE(h.session.editorShown);
        EXPECT_TRUE(h.editor.modified);
    }
}

// ---- showing, pages and closing ----

TEST_F(OptionsFormTest, PreferencesShowTheWindowWithoutWaiting) {
    form.TarnwheelPreferences1Click();
    EXPECT_TRUE(view.shown);
}

TEST_F(OptionsFormTest, EachPageNamesTheWindow) {
    // The caption follows a page turn. Page 0 comes last because its caption is also the starting
    // one; turned to first, it would look right even if nothing had set it.
    view.TurnTo(1);
    EXPECT_EQ(view.caption, "Processing Options");
    view.TurnTo(2);
    EXPECT_EQ(view.caption, "Interface Options");
    view.TurnTo(0);
    EXPECT_EQ(view.caption, "Encryption Options");
}

TEST_F(OptionsFormTest, EveryWayOfClosingStoresTheRecord) {
    LoadDefaults();
    const std::vector<std::pair<const char*, std::function<void()>>> closings = {
        {"options1", [&] { form.options1Click(); }},
        {"options2", [&] { form.options2Click(); }},
        {"options3", [&] { form.options3Click(); }},
        {"close box", [&] { view.Close(); }},
    };
    std::uint8_t engine = 0;
    // The engine item runs 0, 1, 2, 0 over the four closings, starting from the default item 1, so
    // each round changes the record. The first byte in the file must become 1, 2, 3, 1, and a
    // closing that did not write would leave the byte of the round before.
    for (const auto& [name, close] : closings) {
        form.TarnwheelPreferences1Click();
        view.Pick(G::RadioGroup1, engine);
        close();
        EXPECT_FALSE(view.shown) << name;
        EXPECT_EQ(test::ReadAll(settingsPath),
                  AsString({static_cast<std::uint8_t>(engine + 1), 0, 0, 1, 0, 1, 1, 0, 0}))
            << name;
        EXPECT_EQ(FileMode(settingsPath), "0600") << name;
        engine = static_cast<std::uint8_t>((engine + 1) % 3);
    }
}

TEST_F(OptionsFormTest, AFileThatCannotBeWrittenKeepsTheWindowOpen) {
    LoadDefaults();
    std::filesystem::remove_all(h.dir.File("config"));
    test::WriteAll(h.dir.File("config"), "not a folder");
    form.TarnwheelPreferences1Click();
    view.Pick(G::RadioGroup9, 0);
    // The failed write calls off the closing and is reported once. The pick stays in memory, so it
    // is not lost and a later closing can still store it.
    form.options3Click();
    EXPECT_TRUE(view.shown);
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(h.session.settings.scrambleNames, 1);
}

}  // namespace
}  // namespace tw
