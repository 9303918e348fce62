#pragma once

#include <string>

namespace tw::desktop {

// A font as the editor and the printer use it: a face name and a size in points.
struct EditorFont {
    std::string name;
    int pointSize = 0;

    friend bool operator==(const EditorFont&, const EditorFont&) = default;
};

}  // namespace tw::desktop
