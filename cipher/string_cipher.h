#pragma once

#include <string>
#include <string_view>

#include "cipher/random_generator.h"
#include "cipher/session.h"

namespace tw {

// Enciphers (operation "encrypt") or deciphers (anything else) a printable
// string in place under key (non-empty). Reseeds the generator from the key.
void CipherShortString(RandomGenerator& generator, std::string& text, std::string_view key,
                       std::string_view operation);

// Lower-cases a bare file name and, when encrypting with scrambleNames on,
// disguises it behind the "{FE}" marker; decrypting restores a marked name.
// Uses context.password (non-empty) and settings.scrambleNames.
void ScrambleFileName(Session& session, std::string& name, std::string_view operation);

}  // namespace tw
