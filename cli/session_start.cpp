/*
 * Fills a command's session from the settings file; the record is read first because chaining is
 * taken from it. StartCommandSession turns a FileError into a report and false.
 */
#include "cli/session_start.h"

#include "cli/diagnostics.h"
#include "files/file_error.h"
#include "settings/settings_file.h"

namespace tw::cli {

void StartSession(Session& session, const std::string& settingsPath) {
    session.settings = SettingsRecord{};
    // False means there is no file, so the zeroed record gives way to the defaults.
    if (!ReadSettingsFile(settingsPath, session.settings)) {
        session.settings = SettingsRecord::Defaults();
    }
    session.context.chained = IsOn(session.settings.chaining);
    session.context.currentFile = kUntitled;
    session.journal.emplace(JournalDirectoryBeside(settingsPath));
    session.context.password.clear();
}

bool StartCommandSession(Session& session, Io& io, std::string_view command) {
    try {
        StartSession(session, io.settingsPath);
    } catch (const FileError& error) {
        ReportIoError(io, command, error.what());
        return false;
    }
    return true;
}

}  // namespace tw::cli
