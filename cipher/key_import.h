#pragma once

#include <cstddef>
#include <cstdint>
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

// Files of one batch, worked on side by side, each on a copy of the state
// the batch began with. One after another, each file's key-file positions
// would be drawn from where the last file left the generator, and the import
// counter would count on; copies of one state would all draw the same
// positions, and so the same key. Give sets up the copy for the batch's item
// (its index in the batch) before its work: a stretch of the generator's
// stream of its own, which no other item draws from, and the counter as the
// items before it would each have counted once.
struct BatchDraws {
    std::uint32_t generatorState = 0;
    int importCounter = 0;

    void Give(CipherState& state, std::size_t item) const;
};

BatchDraws BatchDrawsOf(const CipherState& state);

}  // namespace tw
