#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/key_file_chooser.h"

namespace tw::test {

// A scripted key-file chooser: answers from a queue (a path, or nothing for
// Cancel; Cancel once the queue is empty) and records how it was asked.
class FakeKeyFileChooser : public desktop::KeyFileChooser {
  public:
    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::vector<desktop::FileFilter>& filters) override;

    void QueueAnswer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }

    // Runs while the chooser is "open", e.g. to look at the hidden dialog.
    std::function<void()> whileOpen;

    int calls = 0;
    std::string lastTitle;
    std::vector<desktop::FileFilter> lastFilters;

  private:
    std::deque<std::optional<std::string>> answers_;
};

}  // namespace tw::test
