#pragma once

namespace tw {

// The processing password dialog as the commands see it: shown modally once
// per command, it leaves password, keyMask, keyFilePath and useKeyFile in the
// session's context.
class PasswordRequest {
  public:
    virtual ~PasswordRequest() = default;
    virtual void ShowModal() = 0;
};

}  // namespace tw
