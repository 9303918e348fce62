#include "text/mac.h"

#include <sodium.h>

#include <stdexcept>

#include "cipher/engine_params.h"
#include "cipher/key_schedule.h"
#include "text/mac_block.h"

#ifndef TARNWHEEL_MAC_FALLBACK_KEY
#error "TARNWHEEL_MAC_FALLBACK_KEY comes from the build (CMake cache variable of the same name)"
#endif

namespace tw {

namespace {

constexpr std::string_view kFallbackKey = TARNWHEEL_MAC_FALLBACK_KEY;
static_assert(kFallbackKey.size() == 7, "the MAC fallback key has seven characters");

void EnsureSodium() {
    // sodium_init is safe to call again, but once is enough; a function-local
    // static makes the first call thread-safe too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::string_view MacFallbackKey() {
    return kFallbackKey;
}

std::string MacCode(std::string_view message, std::string_view key) {
    EnsureSodium();
    crypto_auth_hmacsha256_state state;
    unsigned char digest[crypto_auth_hmacsha256_BYTES];
    // The streaming form takes a key of any length; the one-shot call wants
    // exactly 32 bytes.
    crypto_auth_hmacsha256_init(&state, Bytes(key), key.size());
    crypto_auth_hmacsha256_update(&state, Bytes(message), message.size());
    crypto_auth_hmacsha256_final(&state, digest);
    sodium_memzero(&state, sizeof state);

    std::string code;
    for (const unsigned char b : digest) code += std::to_string(b);
    return code;
}

std::string ComputeMac(Session& session, PasswordRequest& request, std::string_view message) {
    request.ShowModal();
    SecretString& password = session.context.password;
    if (password.empty()) password = kFallbackKey;
    // The code no longer folds the key table, but the schedule is still built
    // so that the shared schedule and generator are left as after any other
    // ciphering step; the next unseeded draw continues from there.
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, password);
    return MacCode(message, password);
}

std::optional<bool> VerifyMacBlock(Session& session, PasswordRequest& request,
                                   std::string_view text) {
    const SealedMessage sealed = FindSealedMessage(text);
    if (sealed.message.empty()) return std::nullopt;
    return ComputeMac(session, request, sealed.message) == sealed.storedCode;
}

}  // namespace tw
