#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tw::desktop {

// One entry of a chooser's filter list: the name the user sees and its file
// pattern ("*.*" stands for every file, as the system writes it).
struct FileFilter {
    std::string name;
    std::string pattern;
};

// The modal open-file chooser from which a key file is picked. The file name
// can be typed as well as clicked.
class KeyFileChooser {
  public:
    virtual ~KeyFileChooser() = default;
    // The full path of the chosen file (bytes as the file system has them), or
    // nothing when the user cancelled. The first filter is in force at the start.
    virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                  const std::vector<FileFilter>& filters) = 0;
};

}  // namespace tw::desktop
