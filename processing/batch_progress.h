#pragma once

#include <cstddef>

#include "desktop/progress.h"

namespace tw {

// Reports a command's way through its files, when anyone listens: Done as the
// command reaches each file (0 before the first), and the end when the object
// goes, however the command ended.
class BatchProgressReport {
  public:
    BatchProgressReport(desktop::Progress* progress, std::size_t files)
        : progress_(progress), files_(files) {}
    ~BatchProgressReport() {
        if (progress_) progress_->BatchFinished();
    }
    BatchProgressReport(const BatchProgressReport&) = delete;
    BatchProgressReport& operator=(const BatchProgressReport&) = delete;

    void Done(std::size_t filesDone) {
        if (progress_) progress_->BatchProgress(filesDone, files_);
    }

  private:
    desktop::Progress* progress_;
    std::size_t files_;
};

}  // namespace tw
