#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cipher/cipher_state.h"
#include "files/posix_file.h"

namespace tw {

// Why key import passed the item over. The caller shows message to the user
// (an error box with an OK button in the window) and goes on with the next item.
struct KeyImportRefusal {
    std::string message;
};

// File variant: draws (encrypt) or reads back (decrypt) the eight key-file
// positions and replaces context.password with the eight key characters.
// When the item must be passed over, raises context.skip and says why.
// When the caller holds the file open (and locked), file is that open file:
// decryption reads the sequence through it.
[[nodiscard]] std::optional<KeyImportRefusal> ImportKeyForFile(CipherState& state,
                                                               const PosixFile* file = nullptr);

// The file variant's reading back, from a sequence kept elsewhere (the
// journal of a file whose trailer is not written yet). Does not count.
[[nodiscard]] std::optional<KeyImportRefusal> ImportKeyFromSequence(CipherState& state,
                                                                    std::string_view sequence);

// Text variant: the same for a ciphertext block; text is the block's
// ciphertext (decrypt) whose last 56 characters are the index sequence.
[[nodiscard]] std::optional<KeyImportRefusal> ImportKeyForText(CipherState& state,
                                                               const std::string& text);

}  // namespace tw
