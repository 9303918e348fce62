#pragma once

#include <optional>
#include <string>

#include "cipher/session.h"
#include "cli/io.h"
#include "cli/password_options.h"
#include "text/password_request.h"

namespace tw::cli {

// The text filters read the whole of standard input as bytes: a NUL or a
// missing last line break is data like any other.
std::string ReadAllInput(Io& io);

// The password dialog as the MAC routines see it, answered from the password
// options: the password file or descriptor, else the terminal. It is asked
// only when the routine shows it, so a text with nothing to check asks
// nothing. When no password can be had, refusal says why and the context's
// password stays as it was; the command then reports it and writes nothing.
class OptionPasswordRequest : public PasswordRequest {
  public:
    OptionPasswordRequest(const PasswordOptions& options, bool confirm, Io& io,
                          ProcessingContext& context)
        : options_(options), confirm_(confirm), io_(io), context_(context) {}

    void ShowModal() override;

    const std::optional<std::string>& refusal() const { return refusal_; }

  private:
    const PasswordOptions& options_;
    bool confirm_;
    Io& io_;
    ProcessingContext& context_;
    std::optional<std::string> refusal_;
};

}  // namespace tw::cli
