#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/progress.h"

namespace tw::test {

// Records what long work on files reported.
class RecordingProgress : public desktop::Progress {
  public:
    void FileProgress(const std::string& path, std::int64_t bytesDone,
                      std::int64_t bytesTotal) override {
        if (bytesDone == 0) events.push_back("start " + path + " " + std::to_string(bytesTotal));
        done.push_back(bytesDone);
        total = bytesTotal;
    }
    void FileFinished(const std::string& path) override {
        events.push_back("done " + path);
        ++finished;
    }
    void BatchProgress(std::size_t filesDone, std::size_t files) override {
        const std::string told = std::to_string(filesDone) + " of " + std::to_string(files);
        events.push_back("files " + told);
        batch.push_back(told);
    }
    void BatchFinished() override {
        events.push_back("files end");
        batch.push_back("end");
    }

    // Every position told, in order, and the last total.
    std::vector<std::int64_t> done;
    std::int64_t total = -1;
    int finished = 0;
    // "start PATH TOTAL" at each file's first report, "done PATH" at its end,
    // and "files N of M" as a command reaches each of its files, "files end"
    // when it is through.
    std::vector<std::string> events;
    // The command's way through its files alone: "N of M", then "end".
    std::vector<std::string> batch;
};

}  // namespace tw::test
