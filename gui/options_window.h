#pragma once

#include <QWidget>
#include <array>

#include "desktop/options_window_view.h"

class QButtonGroup;
class QGroupBox;
class QTabWidget;

namespace tw {
class TOptionsForm;
}

namespace tw::gui {

// The options window: a tool window of 231 x 365 above the main window, not
// modal, its page control holding the nine radio groups and a closing button
// on each page. Events go to the TOptionsForm; this class decides nothing.
class OptionsWindow : public QWidget, public desktop::OptionsWindowView {
    Q_OBJECT
  public:
    explicit OptionsWindow(QWidget* parent = nullptr);
    // Children going away with the window may still signal; by then the
    // presenter may be gone already.
    ~OptionsWindow() override { presenter_ = nullptr; }

    void Attach(TOptionsForm& presenter) { presenter_ = &presenter; }

    // desktop::OptionsWindowView
    int ItemIndex(desktop::OptionGroup group) const override;
    void SetItemIndex(desktop::OptionGroup group, int index) override;
    int ActivePage() const override;
    void SetCaption(const std::string& caption) override;
    void Show() override;
    bool Close() override;
    void MakeTopmost() override;

    QTabWidget* pageControl() const { return PageControl1_; }
    QButtonGroup* buttons(desktop::OptionGroup group) const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QGroupBox* CreateGroup(QWidget* page, desktop::OptionGroup group);
    void RunClick(desktop::OptionGroup group);

    TOptionsForm* presenter_ = nullptr;
    QTabWidget* PageControl1_;
    std::array<QButtonGroup*, 9> groups_{};
};

}  // namespace tw::gui
