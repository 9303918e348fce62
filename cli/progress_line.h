#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/io.h"
#include "desktop/progress.h"

namespace tw::cli {

// What the progress line tells about a command's work so far.
struct ProgressState {
    std::string path;             // the file being worked on
    std::size_t fileNumber = 0;   // its place among the command's files, from 1
    std::size_t fileCount = 0;    // how many files the command takes in hand
    std::int64_t bytesDone = 0;   // of all the files, counted in their sizes
    std::int64_t bytesTotal = 0;  // the sizes of all the files
    std::int64_t elapsedMs = 0;   // since the work began
};

// "[2/5] photos/a.jpg  12.3 MiB of 40.0 MiB  25.1 MiB/s  0:02 left", narrower
// than columns so that the terminal never wraps it (a wrapped line could not
// be drawn over). A path too long for the room keeps its end; control
// characters in it show as "?", so no name can move the cursor.
std::string FormatProgressLine(const ProgressState& state, int columns);

// "512 B", "1.5 KiB", "12.3 MiB", "2.0 GiB".
std::string FormatBytes(std::int64_t bytes);
// "0:05", "12:34", "1:02:03".
std::string FormatDuration(std::int64_t seconds);

// The progress of a file command on standard error: one line, drawn over
// again as the work goes on, and only when standard error is a terminal and
// the work has taken longer than about a second, so quick commands and logs
// never see it. Rate and time left are those of the whole command, so that
// a folder of many small files shows how long it will take as well.
//
// The file engines and the secure delete report through desktop::Progress;
// the command tells where each file begins and ends. Anything else written
// to the terminal must come after Clear, or it would land in the line.
class ProgressLine : public desktop::Progress {
  public:
    static constexpr std::int64_t kShowAfterMs = 1000;
    static constexpr std::int64_t kRedrawEveryMs = 200;

    // wanted is false under --quiet.
    ProgressLine(Io& io, bool wanted);
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void StartBatch(std::size_t fileCount, std::int64_t bytesTotal);
    void StartFile(const std::string& path, std::int64_t bytes);
    void EndFile();
    // Takes the line off the terminal, if it is drawn.
    void Clear();

    void FileProgress(const std::string& path, std::int64_t done, std::int64_t total) override;
    void FileFinished(const std::string& path) override;

  private:
    std::int64_t Now() const;
    void MaybeDraw();

    Io& io_;
    bool shown_;
    bool drawn_ = false;
    std::int64_t startMs_ = 0;
    std::int64_t lastDrawMs_ = 0;
    ProgressState state_;
    std::int64_t finishedBytes_ = 0;  // the sizes of the files already done
    std::int64_t fileBytes_ = 0;      // the size of the current file
};

// The columns of the terminal on fd, or 0 when it is none.
int TerminalColumns(int fd);

}  // namespace tw::cli
