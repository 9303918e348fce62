/*
 * Turns the text of /proc/meminfo into a total and a load percentage, and formats such figures for
 * display. Reading a file ends in the same parser as text passed in directly, and each lookup
 * scans that text again from the start, so line order does not matter. A failure leaves the zeroed
 * default status instead of throwing an error of its own.
 */
#include "ui/memory_status.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <fstream>
#include <sstream>

namespace tw {

namespace {

// The number of kilobytes on the line "Name:   12345 kB", if the text has it.
bool FindKilobytes(std::string_view text, std::string_view name, std::uint64_t& kilobytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        // For a last line without a newline, this steps past the size and ends the loop.
        at = end + 1;
        // The colon must follow the name at once, so "Cached" matches neither "SwapCached:" nor a
        // longer name that begins with it.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
            line[name.size()] != ':') {
            continue;
        }
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), kilobytes);
        return ec == std::errc() && ptr != line.data();
    }
    return false;
}

}  // namespace

MemoryStatus ParseMemInfo(std::string_view meminfo) {
    MemoryStatus status;
    std::uint64_t total = 0;
    if (!FindKilobytes(meminfo, "MemTotal", total) || total == 0) return status;
    std::uint64_t available = 0;
    if (!FindKilobytes(meminfo, "MemAvailable", available)) {
        std::uint64_t part = 0;
        for (const char* name : {"MemFree", "Buffers", "Cached"}) {
            if (FindKilobytes(meminfo, name, part)) available += part;
        }
    }
    // Keeps the unsigned subtraction below from wrapping around.
    available = std::min(available, total);
    status.totalPhysBytes = total * 1024;
    // Adding half the total rounds to nearest: total 1000 and available 255 give (74500 + 500) /
    // 1000 = 75.
    status.memoryLoad = static_cast<int>(((total - available) * 100 + total / 2) / total);
    return status;
}

MemoryStatus ReadMemoryStatus(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMemInfo(text.str());
}

std::string FormatKilobytes(std::uint64_t bytes, std::string_view separator) {
    const std::string digits = std::to_string((bytes + 512) / 1024);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in "16309524" separators go in before indexes 2 and 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return grouped + " KB";
}

std::string FormatMemoryLoad(int load) {
    return std::to_string(load) + " %";
}

std::string LocaleThousandsSeparator() {
    const std::lconv* numeric = std::localeconv();
    if (numeric != nullptr && numeric->thousands_sep != nullptr && *numeric->thousands_sep) {
        return numeric->thousands_sep;
    }
    return ",";
}

}  // namespace tw
