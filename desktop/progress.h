#pragma once

#include <cstdint>
#include <string>

namespace tw::desktop {

// Told how far long work on one file has come. The desktop shows a modal
// progress dialog when a file takes more than about half a second; the
// command line and the tests may ignore it.
class Progress {
  public:
    virtual ~Progress() = default;
    // Called before the first block of a file (done 0) and after every block.
    virtual void FileProgress(const std::string& path, std::int64_t done, std::int64_t total) = 0;
    // Called once the file is finished, whether it succeeded or not.
    virtual void FileFinished(const std::string& path) = 0;
};

}  // namespace tw::desktop
