#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "desktop/admin_dialog_view.h"

namespace tw {
class TAdpasswordbox;
}

namespace tw::test {

// A scripted administrator entry dialog. Each showing plays the next queued
// answer: a text is typed into the field and OK pressed; nullopt (or an empty
// queue) presses Cancel. Records the prompt and the field of every showing.
class FakeAdminDialogView : public desktop::AdminDialogView {
  public:
    void SetPrompt(const std::string& text) override { prompt = text; }
    std::string PasswordText() const override { return passwordText; }
    void SetPasswordText(const std::string& text) override;
    void ExecModal() override;
    void CloseModal() override { closed = true; }

    // The user types into the field (appending), one edit per call.
    void Type(const std::string& text);
    void Queue(std::optional<std::string> answer) { answers.push_back(std::move(answer)); }

    TAdpasswordbox* presenter = nullptr;
    std::deque<std::optional<std::string>> answers;

    std::string prompt;
    std::string passwordText;
    bool closed = false;
    // At each showing: the prompt, and what the field held.
    std::vector<std::string> prompts;
    std::vector<std::string> fieldsAtShow;
};

}  // namespace tw::test
