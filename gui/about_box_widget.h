#pragma once

#include <QDialog>
#include <memory>

#include "desktop/about_box_view.h"

class QLabel;

namespace tw::gui {

// The about box: 357 x 243, the program's icon, its name, the two memory
// figures and OK.
class AboutBoxWidget : public QDialog, public desktop::AboutBoxView {
    Q_OBJECT
  public:
    explicit AboutBoxWidget(QWidget* parent = nullptr);

    // desktop::AboutBoxView
    void SetPhysMem(const std::string& text) override;
    void SetFreeRes(const std::string& text) override;
    void ExecModal() override;

  private:
    QLabel* PhysMem_;
    QLabel* FreeRes_;
};

// A new AboutBoxWidget over parent at each opening.
class QtAboutBoxFactory : public desktop::AboutBoxFactory {
  public:
    explicit QtAboutBoxFactory(QWidget* parent) : parent_(parent) {}
    std::unique_ptr<desktop::AboutBoxView> CreateAboutBox() override;

  private:
    QWidget* parent_;
};

}  // namespace tw::gui
