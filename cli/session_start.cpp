#include "cli/session_start.h"

#include "settings/settings_file.h"

namespace tw::cli {

void StartSession(Session& session, const std::string& settingsPath) {
    session.settings = SettingsRecord{};
    if (!ReadSettingsFile(settingsPath, session.settings)) {
        session.settings = SettingsRecord::Defaults();
    }
    session.context.chained = IsOn(session.settings.chaining);
    session.context.currentFile = kUntitled;
    session.context.password.clear();
}

}  // namespace tw::cli
