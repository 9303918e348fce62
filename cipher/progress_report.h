#pragma once

#include <cstdint>
#include <string>

#include "desktop/progress.h"

namespace tw {

// Reports the work on one file, when anyone listens: done 0 on construction,
// each Done as it comes, and the finish when the object goes, whether the
// work succeeded or not.
class ProgressReport {
  public:
    ProgressReport(desktop::Progress* progress, const std::string& path, std::int64_t total)
        : progress_(progress), path_(path), total_(total) {
        if (progress_) progress_->FileProgress(path_, 0, total_);
    }
    ~ProgressReport() {
        if (progress_) progress_->FileFinished(path_);
    }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    void Done(std::int64_t done) {
        if (progress_) progress_->FileProgress(path_, done, total_);
    }

  private:
    desktop::Progress* progress_;
    const std::string& path_;  // the caller's, which outlives the report
    std::int64_t total_;
};

}  // namespace tw
