#pragma once

#include <string>

#include "settings/settings_record.h"

namespace tw {

inline constexpr const char* kSettingsFileName = "tarnwhl2.ini";

// The per-user folder that holds the program's small state files:
// $XDG_CONFIG_HOME/tarnwheel, or ~/.config/tarnwheel when that is unset, empty
// or relative (a relative base would depend on the current directory). The
// arguments are the values of XDG_CONFIG_HOME and HOME, null when unset; with
// neither usable the home folder comes from the user database.
std::string SettingsDirectory(const char* xdgConfigHome, const char* home);
// The same, from this process's environment.
std::string SettingsDirectory();

// The full path of the settings file in SettingsDirectory().
std::string SettingsFilePath();

// The user's home folder: HOME when it is an absolute path, else the one the
// user database names ("/" when there is none).
std::string UserHomeDirectory();
// The folder of the journal of files in progress, beside the settings file
// in the same settings folder.
std::string JournalDirectoryBeside(const std::string& settingsFilePath);

// Reads up to nine bytes from the start of the settings file into record, in
// their stored order. A shorter file is accepted: the bytes it lacks keep the
// value they had. Returns false, leaving record as it was, when no file exists
// at path. Throws FileError when the file exists but cannot be read.
bool ReadSettingsFile(const std::string& path, SettingsRecord& record);

// Replaces the settings file with the nine bytes of record, atomically and
// private to the user (see WriteStateFile). Throws FileError.
void WriteSettingsFile(const std::string& path, const SettingsRecord& record);

}  // namespace tw
