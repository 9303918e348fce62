#include "cli/sealed_message_follower.h"

#include <algorithm>

#include "text/text_search.h"

namespace tw::cli {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// A code marker not yet seen begins this close to the end of what has
// arrived, or later; the message before it ends a line break earlier.
constexpr std::size_t kUnsure = kMacCodeMarker.size() + kMacLineBreak.size();

// How far back of what has arrived a marker may begin and not yet be whole.
std::size_t Rescan(std::size_t received, std::string_view marker) {
    return received >= marker.size() ? received - (marker.size() - 1) : 0;
}

}  // namespace

SealedMessageFollower::SealedMessageFollower(const SecretString* key) : key_(key) {}

SealedMessageFollower::~SealedMessageFollower() {
    behind_.reset();  // the thread stops before the code it feeds goes
}

void SealedMessageFollower::Moving() {
    if (behind_) behind_->WaitUntilPending(0);
}

void SealedMessageFollower::Restart(std::size_t start) {
    if (behind_) {
        behind_->WaitUntilPending(0);
    } else {
        behind_.emplace([this](std::string_view piece) { code_->Update(piece); });
    }
    code_ = std::make_unique<MacStream>(*key_);
    start_ = start;
    hashed_ = start;
}

void SealedMessageFollower::Arrived(std::string_view soFar) {
    const std::size_t received = soFar.size();
    if (endMarker_ == kNone) {
        const std::size_t at = FindText(soFar.substr(endScanned_), kMacEndMarker);
        if (at != kNone) endMarker_ = endScanned_ + at;
        endScanned_ = std::max(endScanned_, Rescan(received, kMacEndMarker));
    }
    if (codeMarker_ == kNone) {
        const std::size_t at = FindText(soFar.substr(scanned_), kMacCodeMarker);
        if (at != kNone) codeMarker_ = scanned_ + at;
        // Headers that end before the code marker, when there is one.
        const std::size_t limit = codeMarker_ == kNone ? received : codeMarker_;
        if (limit > scanned_) {
            const std::size_t h =
                FindLastText(soFar.substr(scanned_, limit - scanned_), kMacHeader);
            if (h != kNone && (header_ == kNone || scanned_ + h > header_)) header_ = scanned_ + h;
        }
        scanned_ = std::max(scanned_, Rescan(received, kMacHeader));
    }
    if (key_ == nullptr || header_ == kNone) return;

    const std::size_t start = MessageStartAfter(header_);
    if (!code_ || start_ != start) Restart(start);
    // As far as the message surely reaches: to the line break before the
    // code marker, or short of where one not yet seen could begin.
    const std::size_t sure = codeMarker_ != kNone ? MessageEndBefore(codeMarker_)
                             : received > kUnsure ? received - kUnsure
                                                  : 0;
    if (sure > hashed_) {
        behind_->Add(soFar.substr(hashed_, sure - hashed_));
        hashed_ = sure;
    }
}

SealedMessageView SealedMessageFollower::Sealed(std::string_view text) const {
    return SealedMessageAt(text, codeMarker_, endMarker_, header_);
}

std::string SealedMessageFollower::CodeOf(std::string_view text, std::string_view message,
                                          const SecretString& key) {
    if (behind_) behind_->WaitUntilPending(0);
    const auto begin = static_cast<std::size_t>(message.data() - text.data());
    const std::size_t end = begin + message.size();
    if (code_ && start_ == begin && hashed_ <= end) {
        code_->Update(text.substr(hashed_, end - hashed_));
        return code_->Code();
    }
    return MacCode(message, key);
}

}  // namespace tw::cli
