#pragma once

#include <QStringList>

#include "desktop/key_file_chooser.h"

class QWidget;

namespace tw::gui {

// The key-file chooser as a Qt open-file dialog, with an edit box for the name.
class QtKeyFileChooser : public desktop::KeyFileChooser {
  public:
    explicit QtKeyFileChooser(QWidget* parent = nullptr) : parent_(parent) {}

    std::optional<std::string> ChooseFile(const std::string& title,
                                          const std::vector<desktop::FileFilter>& filters) override;

    // The filters as Qt writes them, "Key (*.key)" (see QtNameFilter).
    static QStringList NameFilters(const std::vector<desktop::FileFilter>& filters);

    void SetParent(QWidget* parent) { parent_ = parent; }

  private:
    QWidget* parent_;
};

}  // namespace tw::gui
