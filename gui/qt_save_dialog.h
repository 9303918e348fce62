#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>

#include "desktop/save_dialog.h"

class QWidget;

namespace tw::gui {

// SaveDialog through QFileDialog. One dialog lives as long as the window; it
// opens in the folder last set (at first the given one).
class QtSaveDialog : public desktop::SaveDialog {
  public:
    QtSaveDialog(QWidget* parent, const QString& startFolder);
    ~QtSaveDialog() override;

    void SetTitle(const std::string& title) override;
    void SetFolder(const std::string& folder) override;
    std::optional<std::string> Execute() override;

    QFileDialog* dialog() const { return dialog_; }

  private:
    QPointer<QFileDialog> dialog_;
};

// The filter text "name|pattern|name|pattern..." as QFileDialog name filters
// (see QtNameFilter); the names are shown as written.
QStringList SaveDialogNameFilters(const QString& filter);

}  // namespace tw::gui
