#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// The administrator record: a small file in the settings folder holding the
// administrator password as a salted slow hash (libsodium's crypto_pwhash_str,
// Argon2id at its interactive limits), a NUL-terminated text. The password
// itself is never stored, and nothing in the program can turn the hash back
// into it.
inline constexpr const char* kAdminRecordFileName = "tarnwadm.rec";

// The most characters an administrator password may have.
inline constexpr std::size_t kMaxAdminPasswordLength = 32;

// The password the record holds when it is first created; a stored hash that
// matches it means that no administrator password has been chosen yet. Set
// when the program is built (TARNWHEEL_INITIAL_ADMIN_PASSWORD).
std::string_view InitialAdminPassword();

// The full path of the record in SettingsDirectory().
std::string AdminRecordPath();

// A fresh hash of password (a new random salt each time). Throws
// std::runtime_error when libsodium cannot work (out of memory).
std::string HashAdminPassword(std::string_view password);

// Whether entry is the password whose hash is stored. Exact, so letter case
// counts. A stored text that is not a hash (a record cut short, emptied or
// damaged) matches no entry at all.
// A stored hash asking for more memory or passes than libsodium's
// "sensitive" level matches none either, unverified.
bool AdminPasswordMatches(const std::string& stored, std::string_view entry);

// Whether a stored hash's own cost parameters are within those bounds.
bool AdminHashCostIsBounded(const std::string& stored);

// The number of characters of a UTF-8 text (bytes of other texts count one each).
std::size_t CharacterCount(std::string_view text);

// Reads the stored hash: the characters before the first NUL of the record,
// or all of a record that has none. Returns false when no record exists at
// path. Throws FileError when the record exists but cannot be read.
bool ReadAdminRecord(const std::string& path, std::string& adminPassword);

// Replaces the record with adminPassword and its terminating NUL, atomically
// and private to the user (see WriteStateFile). Throws FileError.
void WriteAdminRecord(const std::string& path, const std::string& adminPassword);

// Overwrites a secret's bytes before the string lets go of them, then empties it.
void WipeSecret(std::string& secret);

}  // namespace tw
