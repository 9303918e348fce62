#pragma once

#include <cstdint>
#include <functional>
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

    // Whether standard error is a terminal: only there is progress drawn.
    bool errIsTerminal = false;
    // The width of that terminal in columns, asked each time (it may be
    // resized); 0 or empty when unknown.
    std::function<int()> errColumns = {};
    // Milliseconds of a clock that never goes back, for the progress line's
    // timing and rate; empty for the system's steady clock.
    std::function<std::int64_t()> steadyMs = {};
};

}  // namespace tw::cli
