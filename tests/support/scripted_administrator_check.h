#pragma once

#include <functional>

#include "settings/administrator_check.h"

namespace tw::test {

// The administrator check, answered as the test says (passed, unless told
// otherwise).
class ScriptedAdministratorCheck : public AdministratorCheck {
  public:
    bool CheckAdministrator() override {
        ++calls;
        if (whileAsked) whileAsked();
        return answer;
    }
    bool answer = true;
    int calls = 0;
    std::function<void()> whileAsked;
};

}  // namespace tw::test
