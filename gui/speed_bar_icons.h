#pragma once

#include <QIcon>

namespace tw::gui {

// The pictures of the speed bar's picture buttons, drawn here so the program
// carries no image files. Each is a 16 by 16 drawing.
QIcon OpenIcon();
QIcon SaveIcon();
QIcon PrintIcon();
QIcon UndoIcon();
QIcon CutIcon();
QIcon CopyIcon();
QIcon PasteIcon();
QIcon DestroyIcon();

}  // namespace tw::gui
