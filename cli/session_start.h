#pragma once

#include <string>

#include "cipher/session.h"

namespace tw::cli {

// Prepares a fresh session the way the program's start-up does: the record of
// the settings file at settingsPath where one exists (a short file leaves the
// bytes it lacks at 0), else the defaults; chaining as that record says; no
// file shown. The command line never writes the settings file. Throws
// FileError when the file exists but cannot be read.
void StartSession(Session& session, const std::string& settingsPath);

}  // namespace tw::cli
