#pragma once

#include <string>
#include <vector>

#include "session/session.h"
#include "tests/support/fake_main_window.h"
#include "tests/support/fake_message_boxes.h"
#include "tests/support/temp_dir.h"
#include "ui/main_form.h"

namespace tw::test {

// A main window presenter wired to scripted fakes, started plainly with the
// default settings and the editor shown, over a fresh temporary folder.
struct MainFormHarness {
    MainFormHarness();

    // Makes the files the selection through the Open command and views entry 0.
    void Open(std::vector<std::string> paths);
    // Writes files into the temporary folder; returns their full paths.
    std::vector<std::string> MakeFiles(
        const std::vector<std::pair<std::string, std::string>>& files);

    TempDir dir;
    Session session;
    FakeMainWindowView view;
    FakeEditor editor;
    FakeMessageBoxes boxes;
    FakeSaveDialog saveDialog;
    FakePrinter printer;
    FakeHelp help;
    ScriptedFileSelection openform{session};
    ScriptedPasswordRequest passwordbox{session};
    Tmainform form;
};

}  // namespace tw::test
