/*
 * Logs each box before choosing its answer, so boxes answered by default are recorded as well.
 */
#include "tests/support/fake_message_boxes.h"

namespace tw::test {

desktop::MessageAnswer FakeMessageBoxes::ShowMessage(desktop::MessageKind kind,
                                                     const std::string& text,
                                                     desktop::MessageButtons buttons) {
    shown_.push_back({kind, text, buttons});
    // Clear empties only the log; answers still queued stay in line for later boxes.
    if (answers_.empty()) return defaultAnswer;
    const auto answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::vector<std::string> FakeMessageBoxes::texts() const {
    std::vector<std::string> result;
    result.reserve(shown_.size());
    for (const auto& box : shown_) result.push_back(box.text);
    return result;
}

}  // namespace tw::test
