#pragma once

#include <cstdint>

namespace tw::desktop {

// A colour as the windows use it for text: red, green and blue, 0 to 255 each.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace tw::desktop
