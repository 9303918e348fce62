#pragma once

namespace tw::cli {

// What tarnwheel-cli tells its caller. A script can tell "nothing to worry
// about" from "some file was left alone" from "you called me wrongly" from
// "the disk let us down".
enum ExitCode : int {
    kExitOk = 0,
    kExitSkipped = 1,   // a file was skipped or refused; the others were processed
    kExitUsage = 2,     // bad arguments, or no way to get a password
    kExitIoError = 3,   // an input/output failure stopped the command
    kExitDeclined = 4,  // the user answered no when asked to confirm: nothing was done
};

}  // namespace tw::cli
