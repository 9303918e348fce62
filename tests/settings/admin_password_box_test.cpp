/*
 * Checks how the administrator password is stored as a hash in a private record, asked for at
 * start-up and replaced on command. The box under test works on a real file in a temporary folder,
 * while a fake dialog answers its prompts from a queue and fake message boxes note what was shown.
 * Answers must be queued before the call that uses them, since that call asks its questions before
 * it returns. Tests then compare the prompts, the messages, the hash in memory and the bytes on
 * disk.
 */
#include "settings/admin_password_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "files/file_error.h"
#include "settings/admin_record.h"
#include "tests/support/fake_admin_dialog_view.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/row_name.h"
#include "tests/support/temp_dir.h"

namespace tw {
namespace {

using desktop::MessageKind;
using Box = TAdpasswordbox;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// GoogleTest finds this through the row's namespace and prints a failing row by name. The
// constraint leaves types without a name member to GoogleTest's default printing.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Text makes a mismatch readable, such as 0644 against 0600. The mask drops the file type bits, so
// a regular file's 0100600 becomes 0600. A failed stat gives a word that equals no mode.
std::string ModeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
    return text;
}

// Members are built in the order declared: the path needs the folder, and the box needs the view,
// the message boxes and the path. The constructor body runs after them all, so the box already
// exists when the view is pointed at it.
class AdminBoxTest : public ::testing::Test {
  protected:
    AdminBoxTest() { view.presenter = &box; }

    // A record holding the hash of password, read in as start-up does.
    void StartWith(const std::string& password) {
        WriteAdminRecord(recordPath, HashAdminPassword(password));
        ASSERT_TRUE(box.ReadRecord());
    }
    // Queues the user's replies in order. An empty optional is Cancel, while an empty string is an
    // entry confirmed with nothing typed.
    void Answer(std::initializer_list<std::optional<std::string>> answers) {
        for (const auto& a : answers) view.Queue(a);
    }
    // The password now in force, as the start-up check sees it.
    bool InForce(const std::string& password) {
        return AdminPasswordMatches(box.adminPassword(), password);
    }

    test::TempDir dir;
    std::string recordPath = dir.File("tarnwheel/tarnwadm.rec");
    test::FakeAdminDialogView view;
    test::FakeMessageBoxes boxes;
    TAdpasswordbox box{view, boxes, recordPath};
};

// ---- the record ----

TEST_F(AdminBoxTest, FirstStartCreatesAPrivateRecordHoldingTheInitialPasswordsHash) {
    EXPECT_EQ(InitialAdminPassword(), "pelto");
    ASSERT_FALSE(box.ReadRecord());
    box.CreateRecord();
    EXPECT_EQ(ModeOf(recordPath), "0600");
    EXPECT_EQ(ModeOf(dir.File("tarnwheel")), "0700");

    const std::string bytes = test::ReadAll(recordPath);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    // The file ends in one NUL that is not part of the hash, so it is cut off before the text is
    // compared with what the box holds.
    const std::string stored = bytes.substr(0, bytes.size() - 1);
    // Argon2id at libsodium's interactive limits; the password is not in the file.
    EXPECT_THAT(stored, StartsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    EXPECT_EQ(stored.find("pelto"), std::string::npos);
    EXPECT_TRUE(AdminPasswordMatches(stored, "pelto"));
    EXPECT_EQ(box.adminPassword(), stored);

    // A second start reads the same record back.
    TAdpasswordbox again{view, boxes, recordPath};
    ASSERT_TRUE(again.ReadRecord());
    EXPECT_EQ(again.adminPassword(), stored);
}

TEST_F(AdminBoxTest, TheSameEntryHashesDifferentlyEachTime) {
    const std::string a = HashAdminPassword("secret");
    const std::string b = HashAdminPassword("secret");
    // Each hash takes a fresh random salt, so comparing two stored strings cannot tell whether
    // their passwords are equal.
    EXPECT_NE(a, b);
    EXPECT_TRUE(AdminPasswordMatches(a, "secret"));
    EXPECT_TRUE(AdminPasswordMatches(b, "secret"));
}

// A record's cost is its own word: one asking for hours or gigabytes would
// stall every start, and is taken for no hash at all.
TEST_F(AdminBoxTest, AHashAskingForAnUnboundedCostMatchesNothing) {
    const std::string own = HashAdminPassword("secret");
    EXPECT_TRUE(AdminHashCostIsBounded(own));
    // The match starts at the comma, so adding 4 lands on the dollar sign after p=1. A row's cost
    // put between the prefix and this tail changes nothing else, and the first row rebuilds the
    // original hash exactly.
    const std::string tail = own.substr(own.find(",p=1$") + 4);  // "$salt$hash"
    struct Row {
        std::string cost;
        bool bounded;
    };
    // Memory is counted in KiB, so 1048576 is 1 GiB and still accepted. In the last two rows a
    // parameter is absent or has no number: a cost that cannot be read in full counts as
    // unbounded.
    const Row rows[] = {
        {"$m=65536,t=2,p=1", true},
        {"$m=1048576,t=4,p=1", true},      // the sensitive level
                                           // itself
        {"$m=4194304,t=2,p=1", false},     // 4 GiB
        {"$m=65536,t=100000,p=1", false},  // hours
        {"$m=65536,t=2,p=64", false},
        {"$m=65536,t=2", false},
        {"$m=,t=2,p=1", false},
    };
    for (const Row& row : rows) {
        const std::string stored = "$argon2id$v=19" + row.cost + tail;
        EXPECT_EQ(AdminHashCostIsBounded(stored), row.bounded) << row.cost;
        if (!row.bounded) {
            EXPECT_FALSE(AdminPasswordMatches(stored, "secret")) << row.cost;
        }
    }
}

TEST_F(AdminBoxTest, ARecordThatCannotBeReadIsAnInputOutputError) {
    // A folder here exists but cannot be read as a file. That has to stay distinct from a missing
    // record, for which ReadRecord returns false, or it would pass for a first start.
    std::filesystem::create_directories(recordPath);
    EXPECT_THROW(box.ReadRecord(), FileError);
}

// The content comes from a function, so the slow password hashing runs with the row's own test and
// not while the tests are being registered.
struct DamagedRow {
    const char* name;
    std::string (*bytes)();
};

class DamagedRecord : public AdminBoxTest, public ::testing::WithParamInterface<DamagedRow> {};

// A record cut short or damaged holds nothing an entry can match: the
// start-up check can then only be cancelled.
TEST_P(DamagedRecord, MatchesNoEntry) {
    std::filesystem::create_directories(dir.File("tarnwheel"));
    test::WriteAll(recordPath, GetParam().bytes());
    // Reading succeeds because the file is there; the damage shows only when entries are compared.
    ASSERT_TRUE(box.ReadRecord());
    Answer({"pelto", "anything else", std::nullopt});
    EXPECT_FALSE(box.CheckAdministrator());
    EXPECT_EQ(view.prompts.size(), 3u);
    EXPECT_THAT(boxes.texts(), IsEmpty());
}

// CutShort keeps the 31 characters before the salt and 9 of the salt, with no hash after it.
// LastCharacterLost puts the NUL back, so the hash alone is short. NotAHash passes its length of
// 6, since the string would otherwise end before the NUL; it holds the very text of the first
// entry, which must not match as plain text.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecord,
    ::testing::Values(DamagedRow{"Empty", [] { return std::string(); }},
                      DamagedRow{"OnlyTheNul", [] { return std::string(1, '\0'); }},
                      DamagedRow{"CutShort",
                                 [] { return HashAdminPassword("pelto").substr(0, 40); }},
                      DamagedRow{"LastCharacterLost",
                                 [] {
                                     std::string hash = HashAdminPassword("pelto");
                                     hash.pop_back();
                                     return hash + '\0';
                                 }},
                      DamagedRow{"NotAHash", [] { return std::string("pelto\0", 6); }},
                      DamagedRow{"OverlongGarbage", [] { return std::string(1000, 'x'); }}),
    test::RowName{});

// ---- the start-up check ----

TEST_F(AdminBoxTest, TheRightPasswordPasses) {
    StartWith("pelto");
    Answer({"pelto"});
    EXPECT_TRUE(box.CheckAdministrator());
    EXPECT_THAT(view.prompts, ElementsAre(Box::kEntryPrompt));
    EXPECT_EQ(view.passwordText, "");  // the field does not keep what was typed
}

TEST_F(AdminBoxTest, AWrongEntryBringsTheDialogBackEmptyAndSilent) {
    // Case counts, so the first two entries fail and the third passes. The view notes the field's
    // text at each show, which proves that a failed entry is gone before the dialog reappears.
    StartWith("Secret");
    Answer({"secret", "SECRET", "Secret"});
    EXPECT_TRUE(box.CheckAdministrator());
    EXPECT_THAT(view.prompts, ElementsAre(Box::kEntryPrompt, Box::kEntryPrompt, Box::kEntryPrompt));
    EXPECT_THAT(view.fieldsAtShow, ElementsAre("", "", ""));
    EXPECT_THAT(boxes.texts(), IsEmpty());
}

// An empty entry means giving up, not a wrong password; otherwise the second round would ask a
// third time.
TEST_F(AdminBoxTest, CancelOrAnEmptyEntryEndsTheCheck) {
    StartWith("pelto");
    for (const std::optional<std::string>& ending :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        view.prompts.clear();
        Answer({"wrong", ending});
        EXPECT_FALSE(box.CheckAdministrator());
        EXPECT_EQ(view.prompts.size(), 2u);
    }
    EXPECT_THAT(boxes.texts(), IsEmpty());
}

// ---- the change command ----

struct ChangeRow {
    const char* name;
    std::optional<std::string> chosen;  // nullopt: none chosen yet
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> prompts;
    std::vector<std::string> messages;
    std::optional<std::string> newPassword;  // nullopt: nothing changes
};

class ChangeCase : public AdminBoxTest, public ::testing::WithParamInterface<ChangeRow> {};

TEST_P(ChangeCase, AsksAndStoresAsTheUserAnswers) {
    const ChangeRow& row = GetParam();
    // With no password chosen the record holds the initial one, and the command asks for a new
    // password at once. With another in force it asks for the old one first.
    StartWith(row.chosen.value_or("pelto"));
    // Equal bytes later prove that nothing was stored: writing even the same password again would
    // bring a new salt and so a different record.
    const std::string recordBefore = test::ReadAll(recordPath);
    for (const auto& a : row.answers) view.Queue(a);

    box.ChangeAdministratorPassword1Click();

    EXPECT_THAT(view.prompts, ElementsAreArray(row.prompts));
    EXPECT_THAT(boxes.texts(), ElementsAreArray(row.messages));
    EXPECT_TRUE(view.answers.empty()) << "the command asked fewer times than expected";
    // The prompt stays as the command last set it.
    EXPECT_EQ(view.prompt, row.prompts.back());
    // Memory and disk must hold the same text, not just two hashes of one password. With a random
    // salt that is possible only if the password is hashed once and the result used for both.
    if (row.newPassword) {
        EXPECT_TRUE(InForce(*row.newPassword));
        std::string onDisk;
        ASSERT_TRUE(ReadAdminRecord(recordPath, onDisk));
        EXPECT_EQ(onDisk, box.adminPassword());
        EXPECT_TRUE(AdminPasswordMatches(onDisk, *row.newPassword));
        EXPECT_EQ(ModeOf(recordPath), "0600");
    } else {
        EXPECT_EQ(test::ReadAll(recordPath), recordBefore);
        EXPECT_TRUE(InForce(row.chosen.value_or("pelto")));
    }
}

const std::string kLong33(33, 'a');
const std::string kLong32(32, 'b');
// 32 characters of two bytes each.
std::string ThirtyTwoUmlauts() {
    std::string text;
    // The result is 64 bytes long, so a limit of 32 counted in bytes would refuse a password that
    // is just within it.
    for (int i = 0; i < 32; ++i) text += "\xc3\xa4";
    return text;
}

// The two paths treat a bad confirmation differently. With no password chosen, a mismatch starts
// again silently and an empty confirmation ends the command. When one is being replaced, both give
// a warning and return to the new password, not to the old one: Gate, Door, Dor, Door, Door is
// prompted as old, new, confirm, new, confirm. Length is checked before the confirmation, so 33
// characters bring the new-password prompt straight back.
INSTANTIATE_TEST_SUITE_P(
    Paths, ChangeCase,
    ::testing::Values(
        ChangeRow{"FirstPassword",
                  std::nullopt,
                  {"Gate", "Gate"},
                  {Box::kNewPrompt, Box::kConfirmPrompt},
                  {},
                  "Gate"},
        ChangeRow{"FirstPasswordMismatchStartsAgainSilently",
                  std::nullopt,
                  {"Gate", "gate", "Door", "Door"},
                  {Box::kNewPrompt, Box::kConfirmPrompt, Box::kNewPrompt, Box::kConfirmPrompt},
                  {},
                  "Door"},
        ChangeRow{"FirstPasswordCancelled",
                  std::nullopt,
                  {std::nullopt},
                  {Box::kNewPrompt},
                  {},
                  std::nullopt},
        ChangeRow{"FirstPasswordEmptyConfirmationEnds",
                  std::nullopt,
                  {"Gate", ""},
                  {Box::kNewPrompt, Box::kConfirmPrompt},
                  {},
                  std::nullopt},
        ChangeRow{"FirstPasswordTooLongIsRefusedAndAskedAgain",
                  std::nullopt,
                  {kLong33, kLong32, kLong32},
                  {Box::kNewPrompt, Box::kNewPrompt, Box::kConfirmPrompt},
                  {Box::kTooLong},
                  kLong32},
        ChangeRow{"CharactersNotBytesAreCounted",
                  std::nullopt,
                  {ThirtyTwoUmlauts(), ThirtyTwoUmlauts()},
                  {Box::kNewPrompt, Box::kConfirmPrompt},
                  {},
                  ThirtyTwoUmlauts()},
        ChangeRow{"ReplaceChosen",
                  "Gate",
                  {"Gate", "Door", "Door"},
                  {Box::kOldPrompt, Box::kNewCarefullyPrompt, Box::kConfirmPrompt},
                  {},
                  "Door"},
        ChangeRow{"WrongOldPasswordAborts",
                  "Gate",
                  {"gate"},
                  {Box::kOldPrompt},
                  {Box::kIncorrectOld},
                  std::nullopt},
        ChangeRow{
            "OldPasswordCancelled", "Gate", {std::nullopt}, {Box::kOldPrompt}, {}, std::nullopt},
        ChangeRow{"NewPasswordCancelled",
                  "Gate",
                  {"Gate", std::nullopt},
                  {Box::kOldPrompt, Box::kNewCarefullyPrompt},
                  {},
                  std::nullopt},
        ChangeRow{"MismatchWarnsAndAsksForTheNewPasswordAgain",
                  "Gate",
                  {"Gate", "Door", "Dor", "Door", "Door"},
                  {Box::kOldPrompt, Box::kNewCarefullyPrompt, Box::kConfirmPrompt,
                   Box::kNewCarefullyPrompt, Box::kConfirmPrompt},
                  {Box::kMismatch},
                  "Door"},
        ChangeRow{"EmptyConfirmationIsAMismatch",
                  "Gate",
                  {"Gate", "Door", "", std::nullopt},
                  {Box::kOldPrompt, Box::kNewCarefullyPrompt, Box::kConfirmPrompt,
                   Box::kNewCarefullyPrompt},
                  {Box::kMismatch},
                  std::nullopt},
        ChangeRow{"ReplacementTooLong",
                  "Gate",
                  {"Gate", kLong33, "Door", "Door"},
                  {Box::kOldPrompt, Box::kNewCarefullyPrompt, Box::kNewCarefullyPrompt,
                   Box::kConfirmPrompt},
                  {Box::kTooLong},
                  "Door"},
        // Choosing the initial password again means that none is chosen.
        ChangeRow{"BackToTheInitialPassword",
                  "Gate",
                  {"Gate", "pelto", "pelto"},
                  {Box::kOldPrompt, Box::kNewCarefullyPrompt, Box::kConfirmPrompt},
                  {},
                  "pelto"}),
    test::RowName{});

TEST_F(AdminBoxTest, MessagesHaveTheirKinds) {
    StartWith("Gate");
    // Gate passes the old-password prompt, the 33 characters give the first warning and Door
    // against Dor the second. Cancel then leaves Gate in force, so the next run asks for the old
    // password again and refuses the wrong one.
    Answer({"Gate", kLong33, "Door", "Dor", std::nullopt});
    box.ChangeAdministratorPassword1Click();
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.shown()[1].kind, MessageKind::Warning);
    boxes.Clear();
    Answer({"wrong"});
    box.ChangeAdministratorPassword1Click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageKind::Information);
}

TEST_F(AdminBoxTest, AfterReturningToTheInitialPasswordTheOldOneIsNotAsked) {
    StartWith("Gate");
    // The queue serves both runs: three answers return to the initial password and two choose New.
    // If the second run asked for the old password, it would take New as the reply and abort.
    Answer({"Gate", "pelto", "pelto", "New", "New"});
    box.ChangeAdministratorPassword1Click();
    view.prompts.clear();
    box.ChangeAdministratorPassword1Click();
    EXPECT_THAT(view.prompts, ElementsAre(Box::kNewPrompt, Box::kConfirmPrompt));
    EXPECT_TRUE(InForce("New"));
}

TEST_F(AdminBoxTest, ARecordThatCannotBeWrittenLeavesTheNewPasswordForThisRun) {
    StartWith("pelto");
    std::filesystem::remove_all(dir.File("tarnwheel"));
    // A plain file under the folder's name makes the write fail for every user, whereas removed
    // permissions would not stop root.
    test::WriteAll(dir.File("tarnwheel"), "a file where the folder was");
    Answer({"Gate", "Gate"});
    box.ChangeAdministratorPassword1Click();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(InForce("Gate"));
    // The new hash stays in memory after the failed write, so a check in the same run accepts it.
    Answer({"Gate"});
    EXPECT_TRUE(box.CheckAdministrator());
}

}  // namespace
}  // namespace tw
