#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/io.h"
#include "cli/password_options.h"
#include "desktop/message_box.h"
#include "session/session.h"
#include "text/password_request.h"

namespace tw::cli {

// The text filters read the whole of standard input as bytes: a NUL or a
// missing last line break is data like any other.
std::string ReadAllInput(Io& io);

// The options of the MAC filters: the password options without a key file.
void DeclareMacOptions(OptionParser& parser, PasswordOptions& password);

// The start the MAC filters share: their arguments are the password options
// only (a key file plays no part in a MAC), then the session. Returns the exit
// status when the command ends here, having reported why.
std::optional<int> StartMacCommand(const std::vector<std::string>& args, Io& io,
                                   std::string_view command, PasswordOptions& password,
                                   Session& session);

// Builds the key schedule for a ciphertext block from the context's password;
// when the context uses a key file, its key is imported first and the password
// masks it. Returns false when the key file was refused (a box said why).
bool BuildTextKey(Session& session, desktop::MessageBoxes& boxes, const std::string& text);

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
