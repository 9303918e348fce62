#pragma once

#include <string>
#include <string_view>

#include "cipher/session.h"
#include "desktop/message_box.h"

namespace tw {

// File variant: draws (encrypt) or reads back (decrypt) the eight key-file
// positions and replaces context.password with the eight key characters.
// Raises context.skip after showing its error when the item must be passed over.
void ImportKeyForFile(Session& session, desktop::MessageBoxes& boxes);

// The file variant's reading back, from a sequence kept elsewhere (the
// journal of a file whose trailer is not written yet). Does not count.
void ImportKeyFromSequence(Session& session, desktop::MessageBoxes& boxes,
                           std::string_view sequence);

// Text variant: the same for a ciphertext block; text is the block's
// ciphertext (decrypt) whose last 56 characters are the index sequence.
void ImportKeyForText(Session& session, desktop::MessageBoxes& boxes, const std::string& text);

}  // namespace tw
