#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tw::desktop {

// Told how far long work has come: the work on one file, and a command that
// works through several files. The desktop shows a modal progress dialog
// when a file or the whole command takes more than about half a second; the
// command line and the tests may ignore it.
class Progress {
  public:
    virtual ~Progress() = default;
    // Called before the first block of a file (done 0) and after every block.
    virtual void FileProgress(const std::string& path, std::int64_t done, std::int64_t total) = 0;
    // Called once the file is finished, whether it succeeded or not.
    virtual void FileFinished(const std::string& path) = 0;
    // A command over several files: called before the first (done 0) and as
    // it moves on to each next file.
    virtual void BatchProgress(std::size_t filesDone, std::size_t files) {
        static_cast<void>(filesDone);
        static_cast<void>(files);
    }
    // Called once the command is through its files, or stopped early.
    virtual void BatchFinished() {}
};

}  // namespace tw::desktop
