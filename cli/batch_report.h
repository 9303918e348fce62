#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch_options.h"
#include "cli/file_walk.h"
#include "cli/io.h"
#include "cli/progress_line.h"

namespace tw::cli {

// What a command over files says as it goes: one line per file on standard
// output ("PATH: what became of it"), the core's messages on standard error,
// the progress line on a terminal, and the exit status they add up to. Every
// line is written whole and flushed at once, after the progress line is taken
// away, so that a script reading the output sees each file as it is done and
// a terminal never shows a line written into the progress.
class BatchReport {
  public:
    BatchReport(Io& io, std::string_view command, Verbosity verbosity);

    // Where the engines report the work on a file; set it in the session.
    desktop::Progress* progress() { return &progress_; }
    Verbosity verbosity() const { return verbosity_; }

    // The command is about to go through these paths: the progress counts
    // their files and sizes from here.
    // sizes, when given, are the files' sizes in the list's order (0 for
    // what is not a regular file), already looked up by the caller.
    void Begin(const std::vector<ListedPath>& paths, const std::vector<std::int64_t>& sizes = {});
    // Says what the walk found that is no file to process (a line under
    // --verbose for what it left out, always for a folder it could not read)
    // and returns false; returns true for a file the command takes in hand.
    bool Take(const ListedPath& path);
    // bytes: the file's size, when it is no longer found under path.
    void StartFile(const std::string& path, std::int64_t bytes = -1);
    void EndFile();

    // A file done as asked: "PATH: what", except under --quiet.
    void Done(const std::string& path, const std::string& what);
    // A file passed over, refused or only partly done: "PATH: why", always,
    // and the exit status becomes kExitSkipped.
    void PassedOver(const std::string& path, const std::string& why);
    // A line of the core's on standard error, as the desktop shows it in a box.
    void Message(const std::string& text);

    // Ends the command as it went, with the count under --verbose ("3 files
    // encrypted, 1 passed over", done saying what "done" was); returns
    // kExitOk or kExitSkipped.
    int Finish(const std::string& done);
    // Ends the command at an input/output failure: reports it, returns kExitIoError.
    int IoFailure(const std::string& message);

  private:
    void Line(const std::string& text);

    Io& io_;
    std::string command_;
    Verbosity verbosity_;
    ProgressLine progress_;
    std::size_t done_ = 0;
    std::size_t passedOver_ = 0;
};

}  // namespace tw::cli
