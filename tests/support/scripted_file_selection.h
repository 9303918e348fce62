#pragma once

#include <deque>
#include <string>
#include <vector>

#include "processing/file_selection.h"
#include "session/session.h"

namespace tw::test {

// The file selection window as the main window and the file commands use it:
// ShowModal makes the session's list what the test queued (or leaves it as it
// is when nothing is queued); AddToSelection appends unless the exact path is
// already there.
class ScriptedFileSelection : public FileSelection {
  public:
    explicit ScriptedFileSelection(Session& session) : session_(session) {}
    void ShowModal() override;
    void AddToSelection(const std::string& path) override;
    // Takes every path as a file, as given (none with takeNothing), and
    // records the call.
    std::vector<std::string> AddPaths(const std::vector<std::string>& paths) override;
    void RereadFileList() override { ++rereadCount; }

    std::deque<std::vector<std::string>> listsToChoose;
    std::vector<std::vector<std::string>> addPathsCalls;
    bool takeNothing = false;
    int showCount = 0;
    int rereadCount = 0;

  private:
    Session& session_;
};

}  // namespace tw::test
