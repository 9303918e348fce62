#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// The two figures of the system's memory that the about box shows.
struct MemoryStatus {
    std::uint64_t totalPhysBytes = 0;
    int memoryLoad = 0;  // percent of physical memory in use, 0 to 100
};

// From the text of /proc/meminfo: the total, and the share of it that is not
// available to new programs (MemAvailable, or on old kernels the free memory
// with buffers and caches). All zero when the text names no total.
MemoryStatus ParseMemInfo(std::string_view meminfo);
// ParseMemInfo of the file; all zero when it cannot be read.
MemoryStatus ReadMemoryStatus(const std::string& path = "/proc/meminfo");

// The bytes in kilobytes, rounded, grouped by threes with the separator and
// followed by " KB": "16,309,524 KB".
std::string FormatKilobytes(std::uint64_t bytes, std::string_view separator);
// "42 %".
std::string FormatMemoryLoad(int load);

// The thousands separator of the program's numeric locale, "," when that
// locale has none (the C locale).
std::string LocaleThousandsSeparator();

}  // namespace tw
