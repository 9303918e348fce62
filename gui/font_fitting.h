#pragma once

class QLabel;
class QString;
class QWidget;

namespace tw::gui {

// The windows keep the control sizes they were designed with; where a caption
// is wider than its control at the window's font, that control alone gets the
// same face a little smaller (down to 6 points), so nothing is cut off.
void ShrinkFontToFit(QWidget& control, const QString& caption, int room);

// A status panel's text, in the window's face when it fits and a little
// smaller when it does not (a count of thousands of files), never cut.
void SetFittingText(QLabel& panel, const QString& text);

}  // namespace tw::gui
