#pragma once

#include <stdexcept>
#include <string>

namespace tw {

// An input/output failure of the file layer. Thrown where a command must stop,
// caught once at the command boundary and shown in the error box.
class FileError : public std::runtime_error {
  public:
    FileError(std::string path, const std::string& message)
        : std::runtime_error(message), path_(std::move(path)) {}

    // Builds the message from the failed action and errno, e.g.
    // "Cannot open file "/tmp/a.txt". Permission denied".
    static FileError FromErrno(const std::string& path, const std::string& action, int errnum);

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace tw
