#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/application.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "settings/admin_record.h"
#include "settings/settings_file.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    tw::cli::ControllingTerminal terminal;
    tw::cli::Io io{
        std::cin, std::cout, std::cerr, terminal, tw::SettingsFilePath(), tw::AdminRecordPath()};
    io.errIsTerminal = isatty(STDERR_FILENO) == 1;
    io.errColumns = [] { return tw::cli::TerminalColumns(STDERR_FILENO); };
    return tw::cli::RunApplication(args, io);
}
