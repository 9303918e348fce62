#pragma once

#include <QDialog>

#include "desktop/admin_dialog_view.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {
class TAdpasswordbox;
}

namespace tw::gui {

// The administrator entry dialog: 233 x 84, a prompt, a field that shows "*"
// for every character, OK and Cancel. Events go to the TAdpasswordbox.
class AdminDialogWidget : public QDialog, public desktop::AdminDialogView {
    Q_OBJECT
  public:
    explicit AdminDialogWidget(QWidget* parent = nullptr);
    // Children going away with the window may still signal; by then the
    // presenter may be gone already.
    ~AdminDialogWidget() override { presenter_ = nullptr; }

    void Attach(TAdpasswordbox& presenter) { presenter_ = &presenter; }

    // desktop::AdminDialogView
    void SetPrompt(const std::string& text) override;
    std::string PasswordText() const override;
    void SetPasswordText(const std::string& text) override;
    void ExecModal() override;
    void CloseModal() override;

  protected:
    // Escape and the close box end here.
    void reject() override;

  private:
    TAdpasswordbox* presenter_ = nullptr;
    QLabel* promptlabel_;
    QLineEdit* Passwordtext_;
    QPushButton* OKBtn_;
    QPushButton* CancelBtn_;
};

}  // namespace tw::gui
