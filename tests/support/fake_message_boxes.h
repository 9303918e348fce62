#pragma once

#include <deque>
#include <string>
#include <vector>

#include "desktop/message_box.h"

namespace tw::test {

// A scripted stand-in for the modal message boxes: records every box shown and
// answers from a queue, then with defaultAnswer once the queue is empty.
class FakeMessageBoxes : public desktop::MessageBoxes {
  public:
    struct Shown {
        desktop::MessageKind kind;
        std::string text;
        desktop::MessageButtons buttons;
    };

    desktop::MessageAnswer ShowMessage(desktop::MessageKind kind, const std::string& text,
                                       desktop::MessageButtons buttons) override;

    // Answers for the next boxes, in order.
    void QueueAnswer(desktop::MessageAnswer answer) { answers_.push_back(answer); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The texts only, in order; handy for EXPECT_THAT(..., ElementsAre(...)).
    std::vector<std::string> texts() const;
    void Clear() { shown_.clear(); }

    desktop::MessageAnswer defaultAnswer = desktop::MessageAnswer::Ok;

  private:
    std::deque<desktop::MessageAnswer> answers_;
    std::vector<Shown> shown_;
};

}  // namespace tw::test
