#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cipher/secret_memory.h"
#include "cli/pieces_behind.h"
#include "cli/text_filter_support.h"
#include "text/mac.h"
#include "text/mac_block.h"

namespace tw::cli {

// Follows a text holding a MAC block while it is read: finds the block's
// markers as they arrive and, given the key, works out the code of the
// message that the markers so far point to, on a thread of its own, so that
// little is left to do once the text is whole. The answers are always those
// that the whole text gives (FindSealedMessageView, MacCode): where the
// message turns out to begin elsewhere, its code is worked out afresh.
class SealedMessageFollower : public InputWatcher {
  public:
    // Without a key only the markers are followed.
    explicit SealedMessageFollower(const SecretString* key);
    ~SealedMessageFollower() override;

    void Arrived(std::string_view soFar) override;
    void Moving() override;

    // The message and stored code of the whole text.
    SealedMessageView Sealed(std::string_view text) const;
    // The code of message, a view into text as Sealed gives it, under key.
    std::string CodeOf(std::string_view text, std::string_view message, const SecretString& key);

  private:
    // Starts the code of a message that begins at start over.
    void Restart(std::size_t start);

    const SecretString* key_;
    // Offsets of the first code marker, of the first end marker, and of the
    // last whole header before that code marker; npos while not found.
    std::size_t codeMarker_ = std::string_view::npos;
    std::size_t endMarker_ = std::string_view::npos;
    std::size_t header_ = std::string_view::npos;
    // Every place before these has been looked at.
    std::size_t scanned_ = 0;
    std::size_t endScanned_ = 0;
    // The code worked out ahead: of text[start_, hashed_).
    std::unique_ptr<MacStream> code_;
    std::size_t start_ = 0;
    std::size_t hashed_ = 0;
    std::optional<PiecesBehind> behind_;
};

}  // namespace tw::cli
