#include "text/mac.h"

#include <sodium.h>

#include <stdexcept>

#include "cipher/engine_params.h"
#include "cipher/key_schedule.h"
#include "text/hmac_sha256.h"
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

}  // namespace

bool SameCode(std::string_view computed, std::string_view stored) {
    // The length of a code says little (each digest byte takes one to three
    // digits); the digits themselves are compared in time that does not
    // depend on where they first differ.
    if (computed.size() != stored.size()) return false;
    if (computed.empty()) return true;
    EnsureSodium();
    return sodium_memcmp(computed.data(), stored.data(), computed.size()) == 0;
}

std::string_view MacFallbackKey() {
    return kFallbackKey;
}

struct MacStream::State {
    explicit State(std::string_view key) : hmac(key) {}
    HmacSha256 hmac;
};

MacStream::MacStream(std::string_view key) : state_(std::make_unique<State>(key)) {}

MacStream::~MacStream() = default;

void MacStream::Update(std::string_view piece) {
    state_->hmac.Update(piece);
}

std::string MacStream::Code() {
    const Sha256Digest digest = state_->hmac.Final();
    std::string code;
    for (const unsigned char b : digest) code += std::to_string(b);
    return code;
}

std::string MacCode(std::string_view message, std::string_view key) {
    MacStream stream(key);
    stream.Update(message);
    return stream.Code();
}

SecretString PrepareMacKey(Session& session, PasswordRequest& request) {
    request.ShowModal();
    SecretString& password = session.context.password;
    if (password.empty()) password = kFallbackKey;
    // The code no longer folds the key table, but the schedule is still built
    // so that the shared schedule and generator are left as after any other
    // ciphering step; the next unseeded draw continues from there.
    session.schedule.params = TextParams;
    BuildKeySchedule(session.schedule, session.generator, password);
    return password;
}

std::string ComputeMac(Session& session, PasswordRequest& request, std::string_view message) {
    return MacCode(message, PrepareMacKey(session, request));
}

std::optional<bool> VerifyMacBlock(Session& session, PasswordRequest& request,
                                   std::string_view text) {
    // Views into the text, so that a long message is not held twice.
    const SealedMessageView sealed = FindSealedMessageView(text);
    if (sealed.message.empty()) return std::nullopt;
    return SameCode(ComputeMac(session, request, sealed.message), sealed.storedCode);
}

}  // namespace tw
