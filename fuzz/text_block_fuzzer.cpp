// A ciphertext block found in arbitrary text, then deciphered; and the same
// text followed as decrypt-text follows it while it arrives, in pieces and
// under a trial mode that the text's length picks: both give the same
// plain text.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "cipher/key_schedule.h"
#include "cli/ciphertext_block_follower.h"
#include "desktop/message_box.h"
#include "fuzz/fuzz_input.h"
#include "session/session.h"
#include "text/ciphertext_block.h"

namespace {

constexpr const char* kPassword = "fuzz password";

struct Silent : tw::desktop::MessageBoxes {
    tw::desktop::MessageAnswer ShowMessage(tw::desktop::MessageKind, const std::string&,
                                           tw::desktop::MessageButtons) override {
        return tw::desktop::MessageAnswer::Ok;
    }
};

// What decrypt-text writes, or nullopt where it writes nothing.
std::optional<std::string> Followed(const std::string& input) {
    const std::size_t pick = input.size();
    std::optional<tw::cli::CiphertextBlockFollower::Trial> trial;
    if (pick % 5 != 4) {
        trial.emplace();
        trial->schedule.params = tw::TextParams;
        tw::RandomGenerator generator;
        tw::BuildKeySchedule(trial->schedule, generator, kPassword);
        trial->format = pick % 5 < 2 ? tw::EncodingFormat::Ascii : tw::EncodingFormat::Mail;
        trial->chained = pick % 2 == 1;
    }
    tw::cli::CiphertextBlockFollower follower(std::move(trial));
    // Room for all of it: the text moves only where the follower is told.
    std::string text;
    text.reserve(input.size());
    for (std::size_t k = 0; text.size() < input.size(); ++k) {
        // Moves, as a growing mapping does, now and then.
        if (k % 3 == 2) {
            follower.Moving();
            std::string moved;
            moved.reserve(input.size());
            moved = text;
            text.swap(moved);
        }
        const std::size_t piece = 1 + (k * 7 + pick) % 61;
        text.append(input, text.size(), std::min(piece, input.size() - text.size()));
        follower.Arrived(text);
    }
    follower.Moving();

    tw::Session session;
    const tw::TextBlockLayout layout = follower.Layout(text);
    tw::ApplyTextBlockMode(session.context, layout);
    if (session.context.encodingFormat == tw::EncodingFormat::Nonencoded) return std::nullopt;
    follower.Settle(session.context, text.data());
    if (session.context.useKeyFile) {
        // The key file's index sequence is read from the text as it came.
        if (text != input) std::abort();
        return std::nullopt;
    }
    session.schedule.params = tw::TextParams;
    tw::BuildKeySchedule(session.schedule, session.generator, kPassword);
    const std::string after = text.substr(layout.suffixBegin);
    std::string out = text.substr(0, layout.prefixEnd);
    tw::TextBodyDecipher decipher = follower.Decipher(session, text.data(), layout);
    while (!decipher.Done()) out += decipher.Next(100);
    return out + after;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tw::Session session;
    Silent boxes;
    const std::string input(tw::fuzz::Bytes(data, size));
    std::string text = input;
    tw::ParseTextBlock(session, boxes, text);
    std::optional<std::string> desktop;
    if (session.context.encodingFormat != tw::EncodingFormat::Nonencoded) {
        session.schedule.params = tw::TextParams;
        tw::BuildKeySchedule(session.schedule, session.generator, kPassword);
        tw::DecryptTextBody(session, text);
        if (!session.context.useKeyFile) desktop = text;
    }
    if (Followed(input) != desktop) std::abort();
    return 0;
}
