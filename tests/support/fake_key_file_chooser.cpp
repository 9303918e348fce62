/*
 * Records each request and runs the hook before it looks at the queue, so the hook can still queue
 * the answer this call returns.
 */
#include "tests/support/fake_key_file_chooser.h"

namespace tw::test {

std::optional<std::string> FakeKeyFileChooser::ChooseFile(
    const std::string& title, const std::vector<desktop::FileFilter>& filters) {
    ++calls;
    lastTitle = title;
    lastFilters = filters;
    if (whileOpen) whileOpen();
    if (answers_.empty()) return std::nullopt;
    auto answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace tw::test
