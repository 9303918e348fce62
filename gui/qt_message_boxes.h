#pragma once

#include <QString>

#include "desktop/message_box.h"

class QWidget;

namespace tw::gui {

// Modal message boxes through QMessageBox, titled with the application title.
class QtMessageBoxes : public desktop::MessageBoxes {
  public:
    // parent may be null; a box then centres on the screen.
    QtMessageBoxes(QString title, QWidget* parent = nullptr);

    desktop::MessageAnswer ShowMessage(desktop::MessageKind kind, const std::string& text,
                                       desktop::MessageButtons buttons) override;

    void SetParent(QWidget* parent) { parent_ = parent; }

  private:
    QString title_;
    QWidget* parent_;
};

}  // namespace tw::gui
