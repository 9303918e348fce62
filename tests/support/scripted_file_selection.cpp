/*
 * Replays queued file lists into the session's selection and appends paths to it without
 * duplicates, recording calls for the test to check.
 */
#include "tests/support/scripted_file_selection.h"

#include <algorithm>

namespace tw::test {

void ScriptedFileSelection::ShowModal() {
    ++showCount;
    if (listsToChoose.empty()) return;
    session_.selectedlist = listsToChoose.front();
    listsToChoose.pop_front();
}

void ScriptedFileSelection::AddToSelection(const std::string& path) {
    auto& list = session_.selectedlist;
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

std::vector<std::string> ScriptedFileSelection::AddPaths(const std::vector<std::string>& paths) {
    addPathsCalls.push_back(paths);
    if (takeNothing) return {};
    for (const auto& path : paths) AddToSelection(path);
    // Returns the whole input, even paths already selected and so not appended again.
    return paths;
}

}  // namespace tw::test
