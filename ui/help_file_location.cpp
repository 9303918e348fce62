#include "ui/help_file_location.h"

#include <sys/stat.h>

#include <filesystem>

#include "ui/application_title.h"

#ifndef TARNWHEEL_DATA_FROM_BIN
#define TARNWHEEL_DATA_FROM_BIN "../share/tarnwheel"
#endif

namespace tw {

const char* const kInstalledDataFolder = TARNWHEEL_DATA_FROM_BIN;

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string HelpFilePath(const std::string& programFolder, const std::string& dataFolder) {
    const std::filesystem::path folder(programFolder);
    const std::string beside = (folder / kHelpFileName).string();
    if (IsRegularFile(beside)) return beside;
    // The program's folder comes with its links resolved, so ".." in the data
    // folder means the parent it names.
    return (folder / dataFolder / kHelpFileName).lexically_normal().string();
}

}  // namespace tw
