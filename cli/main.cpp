#include <iostream>
#include <string>
#include <vector>

#include "cli/application.h"
#include "cli/terminal.h"
#include "settings/admin_record.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    tw::cli::ControllingTerminal terminal;
    tw::cli::Io io{
        std::cin, std::cout, std::cerr, terminal, tw::SettingsFilePath(), tw::AdminRecordPath()};
    return tw::cli::RunApplication(args, io);
}
