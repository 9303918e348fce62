/*
 * Draws a single, constantly rewritten progress line on the error stream. StartBatch sets the
 * clock and totals, then StartFile, FileProgress and EndFile update the byte count for each file
 * in turn. Each of these three ends in MaybeDraw, which limits how often the line appears and has
 * FormatProgressLine fit it to the terminal's width. Clear removes the line, and the destructor
 * calls it so none is left behind.
 */
#include "cli/progress_line.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace tw::cli {

namespace {

constexpr int kDefaultColumns = 80;
constexpr const char* kEraseToEnd = "\x1b[K";

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters on the screen, counting a UTF-8 sequence as one.
std::size_t Width(const std::string& text) {
    std::size_t width = 0;
    for (const char c : text) {
        if (!IsContinuationByte(c)) ++width;
    }
    return width;
}

// The last width characters of text, never starting inside a sequence.
std::string LastCharacters(const std::string& text, std::size_t width) {
    // Walks back bytewise and counts only lead bytes, so a multi-byte character is taken whole.
    std::size_t start = text.size();
    std::size_t taken = 0;
    while (start > 0 && taken < width) {
        --start;
        if (!IsContinuationByte(text[start])) ++taken;
    }
    while (start < text.size() && IsContinuationByte(text[start])) ++start;
    return text.substr(start);
}

std::string FirstCharacters(const std::string& text, std::size_t width) {
    std::size_t end = 0;
    std::size_t taken = 0;
    while (end < text.size()) {
        if (!IsContinuationByte(text[end])) {
            // The check sits at the next lead byte, so the continuation bytes of the last
            // character that fits are still included.
            if (taken == width) break;
            ++taken;
        }
        ++end;
    }
    return text.substr(0, end);
}

// One byte is replaced by one "?", so the text keeps its length and Width counts each replaced
// character as one column.
std::string Printable(const std::string& path) {
    std::string shown = path;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return shown;
}

}  // namespace

std::string FormatBytes(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1023.96 KiB would print as "1024.0 KiB"; the next unit reads better.
    while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
        // For 1048550 bytes the value is about 1023.97 KiB, so it is divided once more and prints
        // as "1.0 MiB". At the last unit the loop stops and the number simply grows.
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

// Negative input counts as zero. 65 gives "1:05" and 3725 gives "1:02:05"; hours appear only when
// there are some.
std::string FormatDuration(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    const std::int64_t rest = seconds % 60;
    char text[40];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(rest));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(minutes),
                      static_cast<long long>(rest));
    }
    return text;
}

std::string FormatProgressLine(const ProgressState& state, int columns) {
    if (columns <= 0) columns = kDefaultColumns;
    // The last column stays free: a character there wraps on some terminals.
    const auto room = static_cast<std::size_t>(columns - 1);

    std::string prefix;
    if (state.fileCount > 1) {
        prefix =
            "[" + std::to_string(state.fileNumber) + "/" + std::to_string(state.fileCount) + "] ";
    }
    std::string rate = "0 B/s";
    std::string left = "--:-- left";
    // Without bytes or elapsed time there is no rate to divide by, so the placeholders above stay.
    if (state.bytesDone > 0 && state.elapsedMs > 0) {
        const double perSecond =
            static_cast<double>(state.bytesDone) * 1000.0 / static_cast<double>(state.elapsedMs);
        rate = FormatBytes(static_cast<std::int64_t>(perSecond)) + "/s";
        // If more was done than announced this is negative, and FormatDuration shows it as 0:00.
        const double remaining = static_cast<double>(state.bytesTotal - state.bytesDone);
        left = FormatDuration(static_cast<std::int64_t>(std::llround(remaining / perSecond))) +
               " left";
    }
    const std::string tail = "  " + FormatBytes(state.bytesDone) + " of " +
                             FormatBytes(state.bytesTotal) + "  " + rate + "  " + left;

    const std::string path = Printable(state.path);
    const std::size_t fixed = Width(prefix) + Width(tail);
    std::string line;
    if (fixed + Width(path) <= room) {
        // Fits the name in three steps: whole, shortened at its front, or left out. Shortening
        // needs room for three dots and at least one character. With 80 columns, room is 79; if
        // the fixed parts take 50, the last 26 characters of the path remain.
        line = prefix + path + tail;
    } else if (fixed + 4 <= room) {
        line = prefix + "..." + LastCharacters(path, room - fixed - 3) + tail;
    } else {
        // No room for a name: the figures matter more.
        line = FirstCharacters(prefix + tail.substr(2), room);
    }
    return line;
}

int TerminalColumns(int fd) {
    struct winsize size {};
    // The 0 returned for a descriptor without a window size makes FormatProgressLine use its
    // default width.
    if (ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

ProgressLine::ProgressLine(Io& io, bool wanted) : io_(io), shown_(wanted && io.errIsTerminal) {}

ProgressLine::~ProgressLine() {
    Clear();
}

// The clock in io, when set, replaces the steady clock. Only differences between its values are
// used, so its starting point does not matter.
std::int64_t ProgressLine::Now() const {
    if (io_.steadyMs) return io_.steadyMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ProgressLine::StartBatch(std::size_t fileCount, std::int64_t bytesTotal) {
    startMs_ = Now();
    state_ = ProgressState{};
    state_.fileCount = fileCount;
    state_.bytesTotal = bytesTotal;
    finishedBytes_ = 0;
    fileBytes_ = 0;
}

void ProgressLine::StartFile(const std::string& path, std::int64_t bytes) {
    ++state_.fileNumber;
    state_.path = path;
    fileBytes_ = bytes;
    state_.bytesDone = finishedBytes_;
    MaybeDraw();
}

// Adds the file's announced size whatever FileProgress last reported, so files that were refused
// or cut short still move the total on.
void ProgressLine::EndFile() {
    finishedBytes_ += fileBytes_;
    fileBytes_ = 0;
    state_.bytesDone = finishedBytes_;
    MaybeDraw();
}

void ProgressLine::FileProgress(const std::string& /*path*/, std::int64_t done,
                                std::int64_t total) {
    // The work on a file is counted in its size, whatever the engine writes
    // for it (the secure delete writes it three times over).
    std::int64_t share = 0;
    if (total > 0 && done > 0) {
        const double part = static_cast<double>(done) / static_cast<double>(total);
        // With a file of 1000 bytes, 1500 of 3000 done counts as 500. The cap at 1.0 keeps a file
        // from counting for more than its size.
        share = static_cast<std::int64_t>(static_cast<double>(fileBytes_) * std::min(part, 1.0));
    }
    state_.bytesDone = finishedBytes_ + share;
    MaybeDraw();
}

void ProgressLine::FileFinished(const std::string& /*path*/) {
    // A file ends when the command says so (EndFile): one that is refused
    // before any engine runs is finished too.
}

void ProgressLine::Clear() {
    if (!drawn_) return;
    io_.err << '\r' << kEraseToEnd;
    io_.err.flush();
    // With drawn_ false, the next MaybeDraw skips the redraw interval, so the line can return at
    // once after other output.
    drawn_ = false;
}

void ProgressLine::MaybeDraw() {
    if (!shown_) return;
    const std::int64_t now = Now();
    // Work that ends within kShowAfterMs never shows a line. After that, redraws are at least
    // kRedrawEveryMs apart, and updates in between only change state_.
    if (now - startMs_ < kShowAfterMs) return;
    if (drawn_ && now - lastDrawMs_ < kRedrawEveryMs) return;
    state_.elapsedMs = now - startMs_;
    const int columns = io_.errColumns ? io_.errColumns() : 0;
    // The carriage return overwrites the old line in place, and erasing to the end removes what a
    // longer one left behind.
    io_.err << '\r' << FormatProgressLine(state_, columns) << kEraseToEnd;
    io_.err.flush();
    drawn_ = true;
    lastDrawMs_ = now;
}

}  // namespace tw::cli
