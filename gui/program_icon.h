#pragma once

#include <QPixmap>

namespace tw::gui {

// The program's icon, drawn here so the program carries no image files: a
// wheel with a keyhole at its hub. size is its width and height in pixels.
QPixmap ProgramIcon(int size);

}  // namespace tw::gui
