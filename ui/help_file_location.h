#pragma once

#include <string>

namespace tw {

// The data folder of an installed program, as seen from the folder of its
// executable ("../share/tarnwheel" for the usual layout; the build says).
extern const char* const kInstalledDataFolder;

// Where the help file is for a program in the given folder: beside the
// program when a copy is there (the build folder), else in the installed data
// folder found from the program's own folder, so an install under any prefix
// finds it. When neither exists, the installed place, which the help window
// then names in its message.
std::string HelpFilePath(const std::string& programFolder,
                         const std::string& dataFolder = kInstalledDataFolder);

}  // namespace tw
