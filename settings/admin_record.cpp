#include "settings/admin_record.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

#include "settings/settings_file.h"
#include "settings/state_file.h"

#ifndef TARNWHEEL_INITIAL_ADMIN_PASSWORD
#error \
    "TARNWHEEL_INITIAL_ADMIN_PASSWORD comes from the build (CMake cache variable of the same name)"
#endif

namespace tw {

namespace {

constexpr std::string_view kInitialAdminPassword = TARNWHEEL_INITIAL_ADMIN_PASSWORD;
static_assert(!kInitialAdminPassword.empty() &&
                  kInitialAdminPassword.size() <= kMaxAdminPasswordLength,
              "the initial administrator password has 1 to 32 characters");

// A hash text is at most crypto_pwhash_STRBYTES - 1 characters; anything past
// that is not part of a record this program wrote.
constexpr std::size_t kRecordReadLimit = 2 * crypto_pwhash_STRBYTES;

void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

std::string_view InitialAdminPassword() {
    return kInitialAdminPassword;
}

std::string AdminRecordPath() {
    return SettingsDirectory() + "/" + kAdminRecordFileName;
}

std::string HashAdminPassword(std::string_view password) {
    EnsureSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(
            hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("Not enough memory to protect the administrator password.");
    }
    return hash;
}

bool AdminHashCostIsBounded(const std::string& stored) {
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$salt$hash". The cost is
    // the record's own word: a damaged or planted record asking for
    // gigabytes and hours would stall every start, so anything dearer than
    // libsodium's "sensitive" level is taken for no hash of ours.
    const auto at = stored.find("$m=");
    if (at == std::string::npos) return false;
    unsigned long long kib = 0, passes = 0, lanes = 0;
    if (std::sscanf(stored.c_str() + at, "$m=%llu,t=%llu,p=%llu", &kib, &passes, &lanes) != 3) {
        return false;
    }
    return kib <= crypto_pwhash_MEMLIMIT_SENSITIVE / 1024 &&
           passes <= crypto_pwhash_OPSLIMIT_SENSITIVE && lanes <= 1;
}

bool AdminPasswordMatches(const std::string& stored, std::string_view entry) {
    EnsureSodium();
    // The verifier reads a NUL-terminated text of limited length; anything
    // else cannot be one of our hashes.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    if (!AdminHashCostIsBounded(stored)) return false;
    return crypto_pwhash_str_verify(stored.c_str(), entry.data(), entry.size()) == 0;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        // Continuation bytes of a UTF-8 sequence do not start a character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool ReadAdminRecord(const std::string& path, std::string& adminPassword) {
    std::string bytes;
    if (!ReadStateFile(path, kRecordReadLimit, bytes)) return false;
    adminPassword = bytes.substr(0, bytes.find('\0'));
    return true;
}

void WriteAdminRecord(const std::string& path, const std::string& adminPassword) {
    std::string bytes = adminPassword;
    bytes.push_back('\0');
    WriteStateFile(path, bytes);
}

void WipeSecret(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace tw
