#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every target is a libFuzzer entry point. Built with clang and
// -fsanitize=fuzzer it is fuzzed; built without, replay_main.cpp runs it over
// its seed corpus, so each seed stays a regression test in every build.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tw::fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at zero bytes, for targets that take several strings.
inline std::vector<std::string> Split(std::string_view input, std::size_t most) {
    std::vector<std::string> parts;
    while (parts.size() < most) {
        const std::size_t zero = input.find('\0');
        parts.emplace_back(input.substr(0, zero));
        if (zero == std::string_view::npos) break;
        input.remove_prefix(zero + 1);
    }
    return parts;
}

// The input as a file in memory, for targets that read a file by its path:
// returns the descriptor (-1 when none can be made), readable as
// "/proc/self/fd/N". The caller closes it.
inline int MemoryFile(const char* name, const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

}  // namespace tw::fuzz
