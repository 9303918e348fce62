#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include "desktop/save_dialog.h"

class QWidget;

namespace tw::gui {

// SaveDialog through QFileDialog. One dialog lives as long as the window, so
// the second showing starts in the folder the first one ended in; the first
// starts in the given folder (the program's own).
class QtSaveDialog : public desktop::SaveDialog {
  public:
    QtSaveDialog(QWidget* parent, const QString& startFolder);
    ~QtSaveDialog() override;

    void SetTitle(const std::string& title) override;
    std::optional<std::string> Execute() override;

    QFileDialog* dialog() const { return dialog_; }

  private:
    QPointer<QFileDialog> dialog_;
};

// The filter text "name|pattern|name|pattern..." as QFileDialog name filters
// (see QtNameFilter); the names are shown as written.
QStringList SaveDialogNameFilters(const QString& filter);

}  // namespace tw::gui
