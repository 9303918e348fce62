#pragma once

namespace tw {

// The application title: the second half of every main window caption and the
// title of the message boxes.
inline constexpr const char* kApplicationTitle = "Tarnwheel v1.51";

// The help file, in the program's own folder.
inline constexpr const char* kHelpFileName = "Tarnwhel.hlp";

}  // namespace tw
