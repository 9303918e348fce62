#pragma once

#include <QWidget>

class QToolButton;

namespace tw::gui {

// A pair of arrow buttons with a position between a minimum and a maximum,
// without a number of its own. A click moves the position one step (it does
// not wrap) and then reports which arrow was pressed, also when the position
// was already at its end. It takes no keyboard focus, so arrow keys pass it by.
class UpDown : public QWidget {
    Q_OBJECT
  public:
    // Vertical: up and down arrows, stacked. Horizontal: left and right.
    UpDown(Qt::Orientation orientation, bool autoRepeat, QWidget* parent = nullptr);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int position() const { return position_; }
    void setMinimum(int value);
    void setMaximum(int value);
    void setPosition(int value);

    // The arrow that increases the position (up, or right).
    QToolButton* nextButton() const { return next_; }
    QToolButton* previousButton() const { return previous_; }

  signals:
    // After the position has moved; next is true for the up or right arrow.
    void clicked(bool next);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Step(bool next);

    Qt::Orientation orientation_;
    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    QToolButton* previous_;
    QToolButton* next_;
};

}  // namespace tw::gui
