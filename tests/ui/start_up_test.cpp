/*
 * Runs the start-up sequence over a temporary settings folder and checks its result, its prompts
 * and the files it leaves. The sequence reads or creates the administrator record, then reads or
 * creates the settings and applies them, and last asks for the administrator password if the
 * settings require it. A false result means that the program is to end without showing its main
 * window.
 */
#include "ui/start_up.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/admin_record.h"
#include "tests/support/fake_admin_dialog_view.h"
#include "tests/support/fake_options_window.h"
#include "tests/support/main_form_harness.h"

namespace tw {
namespace {

using desktop::MessageKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The program's windows over a fresh settings folder, before the main
// window's first showing: the record and settings of a fresh Session.
class StartUpTest : public ::testing::Test {
  protected:
    // The fake views get their presenters here, since both forms exist only once all members are
    // built.
    StartUpTest() {
        admin.presenter = &adpasswordbox;
        options.presenter = &optionsForm;
        h.session.settings = SettingsRecord{};
        h.session.editorShown = false;
    }

    bool Start() { return RunStartUpSequence(h.session, {adpasswordbox, optionsForm, h.boxes}); }
    void WriteSettings(std::array<std::uint8_t, 9> bytes) {
        // Building the string from the byte range keeps the zero bytes, at which a C string would
        // end.
        std::filesystem::create_directories(folder);
        test::WriteAll(settingsPath, std::string(bytes.begin(), bytes.end()));
    }

    // Members are built in the order of declaration: the paths need the harness's folder, and the
    // two forms need the paths and the views, so this order has to stay.
    test::MainFormHarness h;
    std::string folder = h.dir.File("config/tarnwheel");
    std::string settingsPath = folder + "/tarnwhl2.ini";
    std::string recordPath = folder + "/tarnwadm.rec";
    test::FakeAdminDialogView admin;
    test::FakeOptionsWindowView options;
    test::FakeMainWindowFrame frame;
    TAdpasswordbox adpasswordbox{admin, h.boxes, recordPath};
    TOptionsForm optionsForm{
        h.session, {options, frame, h.boxes}, h.form, adpasswordbox, settingsPath};
};

TEST_F(StartUpTest, FirstStartCreatesBothFilesAndAsksNothing) {
    // Leftover values in the context show that start-up resets it and does not merely find it
    // clean.
    h.session.context.chained = true;
    h.session.context.password = "left over";
    ASSERT_TRUE(Start());
    EXPECT_TRUE(test::Exists(settingsPath));
    std::string stored;
    ASSERT_TRUE(ReadAdminRecord(recordPath, stored));
    EXPECT_TRUE(AdminPasswordMatches(stored, "pelto"));
    EXPECT_THAT(admin.prompts, IsEmpty());
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    EXPECT_THAT(frame.calls, IsEmpty());  // the window keeps its designed size

    EXPECT_EQ(h.session.settings, SettingsRecord::Defaults());
    EXPECT_TRUE(h.session.editorShown);
    EXPECT_FALSE(h.session.context.chained);
    EXPECT_EQ(h.session.context.currentFile, "Untitled");
    EXPECT_EQ(h.session.context.password, "");
    EXPECT_EQ(h.view.caption, "Untitled - Tarnwheel v1.51");
    EXPECT_EQ(h.view.panels[0], "0 file(s) selected for processing.");
    EXPECT_EQ(h.view.panels[1], "");
    EXPECT_EQ(h.view.panels[2], "");
    EXPECT_FALSE(h.view.undoEnabled);
}

TEST_F(StartUpTest, RequiredAdministratorPasswordIsAskedAfterTheSettingsAreApplied) {
    WriteSettings({2, 1, 0, 1, 0, 1, 1, 1, 0});
    // The first answer is refused and the question comes again, which gives the two prompts below.
    admin.Queue("wrong");
    admin.Queue("pelto");
    ASSERT_TRUE(Start());
    EXPECT_THAT(admin.prompts,
                ElementsAre(TAdpasswordbox::kEntryPrompt, TAdpasswordbox::kEntryPrompt));
    // Menu only was applied before the check.
    EXPECT_THAT(frame.calls, ElementsAre("client 0", "width 292", "editor hidden"));
    EXPECT_EQ(options.ItemIndex(desktop::OptionGroup::RadioGroup8), 0);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
    // What was typed went nowhere else.
    EXPECT_EQ(h.session.context.password, "");
}

TEST_F(StartUpTest, CancellingTheCheckEndsTheProgramSilently) {
    WriteSettings({2, 0, 0, 1, 0, 1, 1, 1, 0});
    // An empty answer stands for a cancelled dialog. It ends the check at once, with no second
    // prompt and no message.
    admin.Queue(std::nullopt);
    EXPECT_FALSE(Start());
    EXPECT_EQ(admin.prompts.size(), 1u);
    EXPECT_THAT(h.boxes.texts(), IsEmpty());
}

TEST_F(StartUpTest, AnUnreadableRecordEndsTheProgramBeforeTheSettings) {
    // Makes a folder where the record should be. It exists but cannot be read as a file, so it is
    // not taken for a first start, which would create the record.
    std::filesystem::create_directories(recordPath);
    EXPECT_FALSE(Start());
    ASSERT_EQ(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    // The settings file would have been created had the sequence gone on, so its absence shows
    // where it stopped.
    EXPECT_FALSE(test::Exists(settingsPath));
}

TEST_F(StartUpTest, ARecordThatCannotBeCreatedIsReportedAndTheInitialPasswordHolds) {
    // A plain file named config keeps the settings folder from being created beneath it.
    test::WriteAll(h.dir.File("config"), "a file where the folders would go");
    ASSERT_TRUE(Start());
    // The settings file belongs in the same blocked folder and may add a message of its own, so
    // only the first box is fixed.
    ASSERT_GE(h.boxes.shown().size(), 1u);
    EXPECT_EQ(h.boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(AdminPasswordMatches(adpasswordbox.adminPassword(), "pelto"));
}

}  // namespace
}  // namespace tw
