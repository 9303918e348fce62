#pragma once

#include <string>
#include <string_view>

#include "cli/io.h"
#include "session/session.h"

namespace tw::cli {

// Prepares a fresh session the way the program's start-up does: the record of
// the settings file at settingsPath where one exists (a short file leaves the
// bytes it lacks at 0), else the defaults; chaining as that record says; no
// file shown. The command line never writes the settings file. Throws
// FileError when the file exists but cannot be read.
void StartSession(Session& session, const std::string& settingsPath);

// StartSession from io's settings file for a command: a settings file that
// cannot be read is reported as an input/output error and gives false (the
// command then ends with kExitIoError).
bool StartCommandSession(Session& session, Io& io, std::string_view command);

}  // namespace tw::cli
