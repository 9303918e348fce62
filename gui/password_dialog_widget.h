#pragma once

#include <QDialog>

#include "desktop/password_dialog_view.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tw {
class Tpasswordbox;
}

namespace tw::gui {

// The processing password dialog's window: 335 x 168, its controls where the
// form puts them. Events go to the Tpasswordbox; this class decides nothing.
class PasswordDialogWidget : public QDialog, public desktop::PasswordDialogView {
    Q_OBJECT
  public:
    explicit PasswordDialogWidget(QWidget* parent = nullptr);

    // Starts forwarding events (and Timer1's ticks) to the presenter.
    void Attach(Tpasswordbox& presenter) { presenter_ = &presenter; }

    // desktop::PasswordDialogView
    void SetPrompt(const std::string& text) override;
    desktop::Rgb PromptColor() const override;
    void SetPromptColor(desktop::Rgb color) override;
    tw::SecretString PasswordText() const override;
    void SetPasswordText(const std::string& text) override;
    tw::SecretString ConfirmText() const override;
    void SetConfirmText(const std::string& text) override;
    bool MaskChecked() const override;
    void SetMaskChecked(bool checked) override;
    void SetPasswordMasked(bool masked) override;
    void SetFocus(desktop::PasswordDialogControl control) override;
    void Hide() override;
    void Show() override;
    void ExecModal() override;
    void CloseModal() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape, the title bar's close box and the system's close key all end here.
    void reject() override;

  private:
    void CreateControls();
    void ConnectEvents();

    Tpasswordbox* presenter_ = nullptr;
    QLabel* Label1_;
    QLineEdit* Passwordtext_;
    QLabel* Label2_;
    QLineEdit* confirmtext_;
    QPushButton* OKBtn_;
    QPushButton* importbuttn_;
    QPushButton* CancelBtn_;
    QCheckBox* maskpasswordcheck_;
    QLabel* passwordlabel_;
    QTimer* Timer1_;
    bool closeRequested_ = false;
    int hideCount_ = 0;
};

}  // namespace tw::gui
