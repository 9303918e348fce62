#pragma once

#include <deque>
#include <string>
#include <vector>

#include "session/session.h"
#include "text/password_request.h"

namespace tw::test {

// The password dialog as the commands see it: each showing leaves the next
// queued answer in the context, or the standing one when nothing is queued
// (an empty password and no key file, unless the test sets another).
class ScriptedPasswordRequest : public PasswordRequest {
  public:
    struct Answer {
        std::string password;
        std::string keyFilePath = {};  // non-empty: a key file was chosen
        std::string keyMask = {};
    };
    explicit ScriptedPasswordRequest(Session& session) : session_(session) {}
    void ShowModal() override;
    void Queue(Answer answer) { answers.push_back(std::move(answer)); }

    std::deque<Answer> answers;
    Answer unqueued;
    int showCount = 0;
    // The operation word in the context when the dialog showed.
    std::vector<std::string> operations;

  private:
    Session& session_;
};

}  // namespace tw::test
