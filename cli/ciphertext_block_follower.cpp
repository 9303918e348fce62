#include "cli/ciphertext_block_follower.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/text_search.h"

namespace tw::cli {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The tags and the check marker: what may end the body.
constexpr std::size_t kFirstBodyMarker = 1;

}  // namespace

CiphertextBlockFollower::CiphertextBlockFollower(std::optional<Trial> trial)
    : markers_(BlockMarkers()), trial_(std::move(trial)) {
    first_.fill(kNone);
    inBody_.fill(kNone);
    bodyScanned_.fill(kNone);
    for (const std::string_view marker : markers_) longest_ = std::max(longest_, marker.size());
    if (trial_) {
        built_ = trial_->schedule;
        cipher_.emplace(trial_->schedule, EngineForFormat(trial_->format), trial_->chained,
                        /*encipher=*/false);
    }
}

CiphertextBlockFollower::~CiphertextBlockFollower() {
    behind_.reset();  // the thread stops before the cipher it runs goes
}

void CiphertextBlockFollower::Moving() {
    if (behind_) behind_->WaitUntilPending(0);
}

void CiphertextBlockFollower::Arrived(std::string_view soFar) {
    const std::size_t received = soFar.size();
    // The first occurrence of each marker, in what arrived since the last
    // look (and the few places before it where a marker may not have been
    // whole).
    std::vector<std::string_view> wanted;
    std::vector<std::size_t> which;
    for (std::size_t k = 0; k < kBlockMarkerCount; ++k) {
        if (first_[k] == kNone) {
            wanted.push_back(markers_[k]);
            which.push_back(k);
        }
    }
    if (!wanted.empty()) {
        std::vector<std::size_t> found(wanted.size());
        FindEachText(soFar.substr(scanned_), wanted, found);
        for (std::size_t j = 0; j < wanted.size(); ++j) {
            if (found[j] != kNone) first_[which[j]] = scanned_ + found[j];
        }
        if (received >= longest_) scanned_ = std::max(scanned_, received - (longest_ - 1));
    }

    // The body begins after the start marker and its line break, which
    // takes the two characters after the marker to tell.
    if (bodyBegin_ == kNone && first_[0] != kNone &&
        received >= first_[0] + kBlockStartMarker.size() + kBlockLineBreak.size()) {
        bodyBegin_ = TextBlockBodyBegin(soFar, first_[0]);
    }
    if (bodyBegin_ == kNone) return;

    // A tag or check marker found at or after the body's begin is its first
    // there; one found before it is looked for again from there on.
    for (std::size_t k = kFirstBodyMarker; k < kBlockMarkerCount; ++k) {
        if (inBody_[k] != kNone || first_[k] == kNone) continue;
        if (first_[k] >= bodyBegin_) {
            inBody_[k] = first_[k];
            continue;
        }
        if (bodyScanned_[k] == kNone) bodyScanned_[k] = bodyBegin_;
        const std::size_t at = FindText(soFar.substr(bodyScanned_[k]), markers_[k]);
        if (at != kNone) {
            inBody_[k] = bodyScanned_[k] + at;
        } else if (received >= markers_[k].size()) {
            bodyScanned_[k] = std::max(bodyScanned_[k], received - (markers_[k].size() - 1));
        }
    }

    if (!cipher_) return;
    // The body reaches at least to the first tag or check marker in it; what
    // comes before that (and before any place not yet looked at) is body.
    const std::size_t limit = std::min(SurelyBodyUpTo(), received);
    if (limit <= bodyBegin_ + handed_) return;
    if (!behind_) {
        behind_.emplace([this](std::string_view piece) {
            // The piece is the follower's to change: it stands in the
            // input being read, which nothing else reads any more.
            cipher_->Run(const_cast<char*>(piece.data()), piece.size());
        });
    }
    const std::size_t from = bodyBegin_ + handed_;
    behind_->Add(soFar.substr(from, limit - from));
    handed_ = limit - bodyBegin_;
}

std::size_t CiphertextBlockFollower::SurelyBodyUpTo() const {
    std::size_t sure = kNone;
    for (std::size_t k = kFirstBodyMarker; k < kBlockMarkerCount; ++k) {
        if (inBody_[k] != kNone) {
            sure = std::min(sure, inBody_[k]);
        } else if (first_[k] == kNone) {
            sure = std::min(sure, scanned_);
        } else {
            sure = std::min(sure, bodyScanned_[k] == kNone ? bodyBegin_ : bodyScanned_[k]);
        }
    }
    return std::max(sure, bodyBegin_);
}

TextBlockLayout CiphertextBlockFollower::Layout(std::string_view text) const {
    if (bodyBegin_ == kNone) return LocateTextBlockAt(text, first_);
    // Found while the text arrived; what the body held before it may have
    // been deciphered since.
    std::array<std::size_t, kBlockMarkerCount> inBody = inBody_;
    for (std::size_t k = kFirstBodyMarker; k < kBlockMarkerCount; ++k) {
        if (inBody[k] == kNone && first_[k] != kNone && first_[k] < bodyBegin_) {
            // Looked for up to the end by the last Arrived, but for the last
            // few places, which nothing has deciphered.
            const std::size_t from = bodyScanned_[k] == kNone ? bodyBegin_ : bodyScanned_[k];
            const std::size_t at = FindText(text.substr(from), markers_[k]);
            if (at != kNone) inBody[k] = from + at;
        }
    }
    return LocateTextBlockAt(text, first_, inBody);
}

bool CiphertextBlockFollower::TrialMatches(const ProcessingContext& context) const {
    return trial_ && !context.useKeyFile && context.encodingFormat == trial_->format &&
           context.chained == trial_->chained;
}

void CiphertextBlockFollower::TurnBack(char* text) {
    if (behind_) behind_->WaitUntilPending(0);
    if (turnedBack_ || handed_ == 0) return;
    // The engines are their own inverse under the same schedule: the
    // enciphering run walks the table through the same entries and values,
    // so it gives back every character the deciphering run changed.
    KeySchedule schedule = *built_;
    TextCipherStream(schedule, EngineForFormat(trial_->format), trial_->chained,
                     /*encipher=*/true)
        .Run(text + bodyBegin_, handed_);
    turnedBack_ = true;
}

void CiphertextBlockFollower::Settle(const ProcessingContext& context, char* text) {
    if (!TrialMatches(context)) TurnBack(text);
}

TextBodyDecipher CiphertextBlockFollower::Decipher(Session& session, char* text,
                                                   const TextBlockLayout& layout) {
    char* const body = text + layout.bodyBegin;
    const std::size_t count = layout.bodyEnd - layout.bodyBegin;
    if (behind_) behind_->WaitUntilPending(0);
    if (!turnedBack_ && handed_ > 0 && TrialMatches(session.context) &&
        layout.bodyBegin == bodyBegin_ && handed_ <= count &&
        session.schedule.table == built_->table) {
        return TextBodyDecipher(session, body, count, *cipher_, handed_);
    }
    TurnBack(text);
    return TextBodyDecipher(session, body, count);
}

}  // namespace tw::cli
