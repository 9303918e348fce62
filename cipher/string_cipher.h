#pragma once

#include <string>
#include <string_view>

#include "cipher/cipher_state.h"
#include "cipher/random_generator.h"

namespace tw {

// Enciphers (operation "encrypt") or deciphers (anything else) a printable
// string in place under key (non-empty). Reseeds the generator from the key.
void CipherShortString(RandomGenerator& generator, std::string& text, std::string_view key,
                       std::string_view operation);

// Lower-cases a bare file name and, when encrypting with scrambleNames on (the
// "Filename Scrambling" option), disguises it behind the "{FE}" marker;
// decrypting restores a marked name whatever the option. Uses context.password.
void ScrambleFileName(CipherState& state, std::string& name, std::string_view operation,
                      bool scrambleNames);

}  // namespace tw
