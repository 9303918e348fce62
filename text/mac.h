#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "session/session.h"
#include "text/password_request.h"

namespace tw {

inline constexpr std::string_view kMacIdenticalMessage =
    "MAC comparison identical. Message Authenticated.";
inline constexpr std::string_view kMacFailureMessage =
    "MAC comparison failure. Questionable message integrity.";

// The key of codes made without a password: seven characters, fixed when the
// program is built (TARNWHEEL_MAC_FALLBACK_KEY), the same for making and for
// checking codes.
std::string_view MacFallbackKey();

// The code of message under key: HMAC-SHA-256 of the message bytes, its 32
// bytes written in decimal without leading zeros, one after the other, so the
// code holds digits only and every byte of the message counts.
std::string MacCode(std::string_view message, std::string_view key);

// Whether a computed code and a stored one are the same text, compared in
// constant time once their lengths agree.
bool SameCode(std::string_view computed, std::string_view stored);

// The same code over a message that arrives in pieces.
class MacStream {
  public:
    explicit MacStream(std::string_view key);
    ~MacStream();
    MacStream(const MacStream&) = delete;
    MacStream& operator=(const MacStream&) = delete;

    void Update(std::string_view piece);
    // The code of everything given so far; call once.
    std::string Code();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The password step of ComputeMac on its own: asks through request, falls
// back to the fixed key when none was given, builds the schedule, and returns
// the key the code is to be made with.
SecretString PrepareMacKey(Session& session, PasswordRequest& request);

// Asks for the password through request; when it leaves context.password
// empty (nothing typed, or cancelled) the fallback key becomes the password and
// stays there. A chosen key file plays no part. Builds the schedule over the
// password with the text parameters, as every ciphering step does, and returns
// the code of message under the password.
std::string ComputeMac(Session& session, PasswordRequest& request, std::string_view message);

// The check of the Authenticate commands over a text holding a MAC block:
// nullopt (and no password asked) when the text holds no message; otherwise
// whether the code computed over the message equals the stored code exactly
// (SameCode).
std::optional<bool> VerifyMacBlock(Session& session, PasswordRequest& request,
                                   std::string_view text);

}  // namespace tw
