// The settings file, whatever bytes it holds.

#include <unistd.h>

#include "fuzz/fuzz_input.h"
#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = tw::fuzz::MemoryFile("tarnwhl2.ini", data, size);
    if (fd < 0) return 0;
    tw::SettingsRecord record = tw::SettingsRecord::Defaults();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    tw::ReadSettingsFile(path, record);
    // Nine bytes at most are read, in their order.
    for (std::size_t k = 0; k < std::min<std::size_t>(size, 9); ++k) {
        if (record.ToBytes()[k] != data[k]) __builtin_trap();
    }
    close(fd);
    return 0;
}
