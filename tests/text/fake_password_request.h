#pragma once

#include <deque>
#include <string>

#include "session/session.h"
#include "text/password_request.h"

namespace tw::test {

// Stands in for the password dialog: each showing leaves the next scripted
// password in the context (empty, like Cancel, when the script has run out).
class FakePasswordRequest : public PasswordRequest {
  public:
    explicit FakePasswordRequest(Session& session) : session_(session) {}

    void Answer(std::string password) { answers_.push_back(std::move(password)); }

    void ShowModal() override {
        ++shown;
        session_.context.password.clear();
        if (!answers_.empty()) {
            session_.context.password = answers_.front();
            answers_.pop_front();
        }
    }

    int shown = 0;

  private:
    Session& session_;
    std::deque<std::string> answers_;
};

}  // namespace tw::test
