/*
 * Shows a password entry as a fixed-size modal dialog and passes what the user does to the
 * attached TAdpasswordbox. ExecModal blocks while the presenter reads and sets the texts through
 * the view methods, until CloseModal ends it. Attach comes after construction, so the connections
 * take the address of presenter_ rather than its value at that time.
 */
#include "gui/admin_dialog_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/font_fitting.h"
#include "gui/presenter_forwarding.h"
#include "gui/screen_placement.h"
#include "settings/admin_password_box.h"

namespace tw::gui {

namespace {

constexpr int kWidth = 233;
constexpr int kHeight = 84;
constexpr int kFieldWidth = 217;
// "*" for every typed character.
constexpr const char* kStarEcho = "QLineEdit { lineedit-password-character: 42; }";

}  // namespace

AdminDialogWidget::AdminDialogWidget(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("Adpasswordbox");
    setWindowTitle("Administrator Entry");
    setFixedSize(kWidth, kHeight);

    promptlabel_ = new QLabel(QString::fromUtf8(TAdpasswordbox::kEntryPrompt), this);
    promptlabel_->setObjectName("promptlabel");
    promptlabel_->setGeometry(8, 5, kFieldWidth, 16);

    Passwordtext_ = new QLineEdit(this);
    Passwordtext_->setObjectName("Passwordtext");
    Passwordtext_->setGeometry(8, 23, kFieldWidth, 21);
    Passwordtext_->setEchoMode(QLineEdit::Password);
    Passwordtext_->setStyleSheet(kStarEcho);

    OKBtn_ = new QPushButton("OK", this);
    OKBtn_->setObjectName("OKBtn");
    OKBtn_->setGeometry(37, 52, 75, 25);
    OKBtn_->setDefault(true);

    CancelBtn_ = new QPushButton("Cancel", this);
    CancelBtn_->setObjectName("CancelBtn");
    CancelBtn_->setGeometry(121, 52, 75, 25);
    // An auto-default button becomes the default while it has the focus; with this off, Enter
    // stays with OK.
    CancelBtn_->setAutoDefault(false);

    connect(Passwordtext_, &QLineEdit::textChanged, this,
            ForwardTo(&presenter_, &TAdpasswordbox::PasswordtextChange));
    connect(OKBtn_, &QPushButton::clicked, this,
            ForwardTo(&presenter_, &TAdpasswordbox::OKBtnClick));
    connect(CancelBtn_, &QPushButton::clicked, this,
            ForwardTo(&presenter_, &TAdpasswordbox::CancelBtnClick));
}

void AdminDialogWidget::reject() {
    // With a presenter the window does not close by itself: the request counts as Cancel, and the
    // presenter decides. CloseModal() goes through done(), which does not call reject(), so the
    // two cannot call each other in a circle.
    if (presenter_) {
        presenter_->CancelBtnClick();
    } else {
        QDialog::reject();
    }
}

void AdminDialogWidget::SetPrompt(const std::string& text) {
    const QString caption = QString::fromUtf8(text);
    // The longer prompts get a smaller face rather than being cut off.
    promptlabel_->setFont(font());
    ShrinkFontToFit(*promptlabel_, caption, kFieldWidth);
    promptlabel_->setText(caption);
}

std::string AdminDialogWidget::PasswordText() const {
    return Passwordtext_->text().toUtf8().toStdString();
}

void AdminDialogWidget::SetPasswordText(const std::string& text) {
    Passwordtext_->setText(QString::fromUtf8(text));
}

void AdminDialogWidget::ExecModal() {
    CentreOnScreen(*this);
    Passwordtext_->setFocus();
    exec();
}

void AdminDialogWidget::CloseModal() {
    // The result code says nothing about OK or Cancel, since ExecModal() drops it.
    done(QDialog::Accepted);
}

}  // namespace tw::gui
