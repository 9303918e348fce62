/*
 * Keeps the options as plain bytes and converts them to and from the fixed array that is stored.
 * No value is checked here, so an unexpected byte survives a round trip unchanged.
 */
#pragma once

#include <array>
#include <cstdint>

namespace tw {

// The nine option bytes, in their stored order. An option is on only when its
// byte is exactly 1.
struct SettingsRecord {
    std::uint8_t engine = 0;  // 1 Text, 2 Binary, 3 Vavezodav
    std::uint8_t menuOnly = 0;
    std::uint8_t alwaysOnTop = 0;
    std::uint8_t showEditor = 0;
    std::uint8_t chaining = 0;
    std::uint8_t processAll = 0;
    std::uint8_t appendChecksum = 0;
    std::uint8_t adminRequired = 0;
    std::uint8_t scrambleNames = 0;

    static constexpr std::size_t kSize = 9;

    // In stored order this means the binary engine with showEditor, processAll and appendChecksum
    // on and the rest off.
    static SettingsRecord Defaults() { return FromBytes({2, 0, 0, 1, 0, 1, 1, 0, 0}); }

    static SettingsRecord FromBytes(const std::array<std::uint8_t, kSize>& b) {
        // The positions here, in ToBytes and in Defaults must agree; changing one alone would
        // misread existing files.
        return {b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8]};
    }
    std::array<std::uint8_t, kSize> ToBytes() const {
        return {engine,     menuOnly,       alwaysOnTop,   showEditor,   chaining,
                processAll, appendChecksum, adminRequired, scrambleNames};
    }

    friend bool operator==(const SettingsRecord&, const SettingsRecord&) = default;
};

inline constexpr bool IsOn(std::uint8_t optionByte) {
    return optionByte == 1;
}

inline constexpr std::uint8_t kEngineText = 1;
inline constexpr std::uint8_t kEngineBinary = 2;
inline constexpr std::uint8_t kEngineVavezodav = 3;

}  // namespace tw
