#pragma once

namespace tw {

// The start-up check that the administrator password was given.
class AdministratorCheck {
  public:
    virtual ~AdministratorCheck() = default;
    // True when the right password was entered; false when the user cancelled,
    // and the program is to end.
    virtual bool CheckAdministrator() = 0;
};

}  // namespace tw
