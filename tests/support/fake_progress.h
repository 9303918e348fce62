#pragma once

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

    // Every position told, in order, and the last total.
    std::vector<std::int64_t> done;
    std::int64_t total = -1;
    int finished = 0;
    // "start PATH TOTAL" at each file's first report, "done PATH" at its end.
    std::vector<std::string> events;
};

}  // namespace tw::test
