/*
 * Keeps a position within its limits and lays out two arrow buttons that step it. Both buttons'
 * clicks go through Step, which moves the position by way of setPosition and then emits the
 * signal. The setters themselves emit nothing, so an owner can adjust the control without hearing
 * back from it.
 */
#include "gui/up_down.h"

#include <QToolButton>
#include <algorithm>

namespace tw::gui {

UpDown::UpDown(Qt::Orientation orientation, bool autoRepeat, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    setFocusPolicy(Qt::NoFocus);
    const bool horizontal = orientation == Qt::Horizontal;
    previous_ = new QToolButton(this);
    previous_->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
    next_ = new QToolButton(this);
    next_->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
    for (QToolButton* button : {previous_, next_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(autoRepeat);
    }
    connect(previous_, &QToolButton::clicked, this, [this] { Step(false); });
    connect(next_, &QToolButton::clicked, this, [this] { Step(true); });
}

void UpDown::setMinimum(int value) {
    minimum_ = value;
    position_ = std::max(position_, minimum_);
}

// A maximum below the minimum (an empty list gives -1) leaves the position at
// the minimum: the control then simply cannot move.
void UpDown::setMaximum(int value) {
    maximum_ = value;
    position_ = std::max(minimum_, std::min(position_, maximum_));
}

void UpDown::setPosition(int value) {
    // The upper bound is never taken below the minimum: with limits 0 and -1 every value ends up
    // as 0.
    position_ = std::max(minimum_, std::min(value, std::max(minimum_, maximum_)));
}

void UpDown::Step(bool next) {
    // The clamp stops the step at the ends: from 100 with a maximum of 100, 101 becomes 100 again.
    setPosition(position_ + (next ? 1 : -1));
    emit clicked(next);
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int w = width();
    const int h = height();
    if (orientation_ == Qt::Horizontal) {
        previous_->setGeometry(0, 0, w / 2, h);
        // The second button takes the odd pixel: a width of 15 is split into 7 and 8.
        next_->setGeometry(w / 2, 0, w - w / 2, h);
    } else {
        next_->setGeometry(0, 0, w, h / 2);
        previous_->setGeometry(0, h / 2, w, h - h / 2);
    }
}

}  // namespace tw::gui
