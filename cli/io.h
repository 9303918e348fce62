#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "cli/terminal.h"

namespace tw::cli {

// Everything a command reaches outside its arguments. main() wires the real
// streams, the controlling terminal and the settings file of the user; tests
// pass string streams, a scripted terminal and a settings file of their own.
struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    Terminal& terminal;
    // Where the settings file is read from (it need not exist).
    std::string settingsPath;
    // Where the administrator record is read from; empty: beside the settings file.
    std::string adminRecordPath = {};
};

}  // namespace tw::cli
