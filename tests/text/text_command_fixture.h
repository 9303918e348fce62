#pragma once

#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "tests/support/fake_key_file_chooser.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/fake_password_dialog_view.h"
#include "tests/support/scripted_password_user.h"
#include "tests/support/temp_dir.h"
#include "text/mac_commands.h"
#include "text/password_dialog.h"
#include "text/text_commands.h"

namespace tw::test {

// The text and MAC commands over the fake editor and clipboard, asking for
// passwords through the real dialog presenter that a scripted user answers.
class TextCommandFixture : public ::testing::Test {
  protected:
    TextCommandFixture() { session.settings = SettingsRecord::Defaults(); }

    // The editor holds `whole` with the part `selected` highlighted (its first
    // occurrence), or the caret at `caret` when nothing is.
    void EditorWith(const std::string& whole, const std::string& selected) {
        editor.text = whole;
        const auto at = whole.find(selected);
        ASSERT_NE(at, std::string::npos) << selected;
        editor.selStart = static_cast<std::int64_t>(at);
        editor.selLength = static_cast<std::int64_t>(selected.size());
    }
    void SelectAll() {
        editor.selStart = 0;
        editor.selLength = static_cast<std::int64_t>(editor.text.size());
    }
    std::string KeyFile(const std::string& name = "secret.key") {
        return dir.Write(name, RandomBytes(4096, 7));
    }

    TempDir dir;
    Session session;
    FakeMessageBoxes boxes;
    FakePasswordDialogView dialogView;
    FakeKeyFileChooser chooser;
    Tpasswordbox passwordbox{session, dialogView, chooser, boxes};
    ScriptedPasswordUser user{passwordbox, dialogView, chooser};
    FakeEditor editor;
    FakeClipboard clipboard;
    TextCommands text{session, {editor, clipboard, boxes, passwordbox}};
    MacCommands mac{session, {editor, clipboard, boxes, passwordbox}};
};

}  // namespace tw::test
