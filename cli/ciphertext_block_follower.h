#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "cipher/encoding_format.h"
#include "cipher/key_schedule.h"
#include "cli/pieces_behind.h"
#include "cli/text_filter_support.h"
#include "session/session.h"
#include "text/ciphertext_block.h"
#include "text/text_engine.h"

namespace tw::cli {

// The mode a body is deciphered ahead under, and the schedule built over the
// password with the text parameters.
struct DecipherTrial {
    KeySchedule schedule;
    EncodingFormat format = EncodingFormat::Ascii;
    bool chained = false;
};

// Follows a text holding a ciphertext block while it is read: finds the
// block's markers as they arrive and, given a mode and a schedule to try,
// deciphers the body under them in place, on a thread of its own, as far as
// the body surely reaches. Once the text is whole little is then left to do
// when the block turns out to be of that mode and schedule; when it is not,
// what was deciphered is enciphered back, and the text is again what was
// read. The answers are always those that the whole text gives
// (LocateTextBlock, TextBodyDecipher).
class CiphertextBlockFollower : public InputWatcher {
  public:
    using Trial = DecipherTrial;

    // Without a trial only the markers are followed.
    explicit CiphertextBlockFollower(std::optional<Trial> trial);
    ~CiphertextBlockFollower() override;
    CiphertextBlockFollower(const CiphertextBlockFollower&) = delete;
    CiphertextBlockFollower& operator=(const CiphertextBlockFollower&) = delete;

    void Arrived(std::string_view soFar) override;
    void Moving() override;

    // Where the parts of the block stand in the whole text.
    TextBlockLayout Layout(std::string_view text) const;

    // Once the block's mode is known (context set from the layout): when the
    // trial was of another mode, turns what was deciphered ahead in text back
    // into what was read, so the body can be read as it came (a key file's
    // index sequence at its end).
    void Settle(const ProcessingContext& context, char* text);

    // The decipher of the body of text under the session's context and
    // schedule (built over the password after Settle): it goes on from what
    // was deciphered ahead when that was under the same mode and schedule;
    // otherwise what was deciphered is turned back first.
    TextBodyDecipher Decipher(Session& session, char* text, const TextBlockLayout& layout);

    // How many characters of the body were deciphered ahead, and are now
    // kept or were turned back.
    std::size_t decipheredAhead() const { return handed_; }

  private:
    bool TrialMatches(const ProcessingContext& context) const;
    void TurnBack(char* text);
    // Every place before this has been looked at for each marker that may
    // still begin in the body.
    std::size_t SurelyBodyUpTo() const;

    std::array<std::string_view, kBlockMarkerCount> markers_;
    std::size_t longest_ = 0;
    // Each marker's first occurrence, and (the tags and the check marker)
    // its first at or after the body's begin; npos while not found.
    std::array<std::size_t, kBlockMarkerCount> first_;
    std::array<std::size_t, kBlockMarkerCount> inBody_;
    std::size_t scanned_ = 0;  // every place before it has been looked at
    // For a marker first found before the body: how far the body has been
    // looked at for it.
    std::array<std::size_t, kBlockMarkerCount> bodyScanned_;
    std::size_t bodyBegin_ = std::string_view::npos;

    std::optional<Trial> trial_;
    // The trial's schedule as built: a run uses up the one it walks.
    std::optional<KeySchedule> built_;
    std::optional<TextCipherStream> cipher_;
    // The body's first characters handed to the thread to decipher.
    std::size_t handed_ = 0;
    bool turnedBack_ = false;
    std::optional<PiecesBehind> behind_;
};

}  // namespace tw::cli
