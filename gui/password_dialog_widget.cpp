/*
 * Lays out the password dialog at fixed positions and carries its events to the presenter and the
 * presenter's changes back to the controls. Buttons, the mask box and the timer go through
 * ForwardTo, Enter in either field through eventFilter, and Escape or the close box through
 * reject. ExecModal runs the dialog and shares closeRequested_ and hideCount_ with CloseModal and
 * Hide, which lets it tell a finished dialog from one hidden for a while and shown again. Field
 * texts leave as SecretString.
 */
#include "gui/password_dialog_widget.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "gui/font_fitting.h"
#include "gui/presenter_forwarding.h"
#include "gui/screen_placement.h"
#include "text/password_dialog.h"

namespace tw::gui {
namespace {

// "#" for every typed character, as the fields have always shown it.
constexpr const char* kHashEcho = "QLineEdit { lineedit-password-character: 35; }";

}  // namespace

// The controls must be created before ConnectEvents, which uses their pointers; these have no
// value until CreateControls sets them.
PasswordDialogWidget::PasswordDialogWidget(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("passwordbox");
    setWindowTitle("Password Dialog");
    setFixedSize(335, 168);
    CreateControls();
    ConnectEvents();
}

void PasswordDialogWidget::CreateControls() {
    Label1_ = new QLabel("Enter password in this field.", this);
    Label1_->setObjectName("Label1");
    Label1_->move(6, 5);
    Label1_->adjustSize();

    Passwordtext_ = new QLineEdit(this);
    Passwordtext_->setObjectName("Passwordtext");
    Passwordtext_->setGeometry(0, 21, 333, 22);
    // The "#" shows only while the field is masked. This one starts with readable text and changes
    // through SetPasswordMasked; confirmtext_ is masked from the start.
    Passwordtext_->setStyleSheet(kHashEcho);

    Label2_ = new QLabel("Confirm Password by typing it below.", this);
    Label2_->setObjectName("Label2");
    Label2_->move(6, 48);
    Label2_->adjustSize();

    confirmtext_ = new QLineEdit(this);
    confirmtext_->setObjectName("confirmtext");
    confirmtext_->setGeometry(0, 65, 333, 22);
    confirmtext_->setStyleSheet(kHashEcho);
    confirmtext_->setEchoMode(QLineEdit::Password);

    OKBtn_ = new QPushButton("OK", this);
    OKBtn_->setObjectName("OKBtn");
    OKBtn_->setGeometry(8, 93, 75, 25);

    importbuttn_ = new QPushButton("&Import", this);
    importbuttn_->setObjectName("importbuttn");
    importbuttn_->setGeometry(86, 93, 69, 25);

    CancelBtn_ = new QPushButton("Cancel", this);
    CancelBtn_->setObjectName("CancelBtn");
    CancelBtn_->setGeometry(157, 93, 72, 25);

    maskpasswordcheck_ = new QCheckBox("&Mask Password", this);
    maskpasswordcheck_->setObjectName("maskpasswordcheck");
    maskpasswordcheck_->setGeometry(234, 96, 97, 17);
    // The caption shares the box's width with the tick mark.
    const int tick =
        style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, maskpasswordcheck_) +
        style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, maskpasswordcheck_);
    // The box is 97 pixels wide; the tick mark, its gap and 2 spare pixels come off before the
    // caption is fitted.
    ShrinkFontToFit(*maskpasswordcheck_, "Mask Password", 97 - tick - 2);

    passwordlabel_ = new QLabel(this);
    passwordlabel_->setObjectName("passwordlabel");
    // The prompt fills the bottom 45 pixels, from 168 - 45 = 123 down, just below the buttons,
    // which end at 93 + 25 = 118.
    passwordlabel_->setGeometry(0, 168 - 45, 335, 45);
    passwordlabel_->setAlignment(Qt::AlignCenter);
    passwordlabel_->setWordWrap(true);
    passwordlabel_->setAutoFillBackground(false);

    // Runs from the start of the program, shown or not.
    Timer1_ = new QTimer(this);
    Timer1_->setObjectName("Timer1");
    Timer1_->setInterval(Tpasswordbox::kBlinkMs);
    Timer1_->start();
}

void PasswordDialogWidget::ConnectEvents() {
    // Both fields send their key presses through eventFilter, which tells them apart by the
    // watched pointer.
    Passwordtext_->installEventFilter(this);
    confirmtext_->installEventFilter(this);
    connect(OKBtn_, &QPushButton::clicked, this, ForwardTo(&presenter_, &Tpasswordbox::OKBtnClick));
    connect(CancelBtn_, &QPushButton::clicked, this,
            ForwardTo(&presenter_, &Tpasswordbox::CancelBtnClick));
    connect(importbuttn_, &QPushButton::clicked, this,
            ForwardTo(&presenter_, &Tpasswordbox::importbuttnClick));
    // clicked comes from the user alone; toggled would also fire when SetMaskChecked changes the
    // box.
    connect(maskpasswordcheck_, &QCheckBox::clicked, this,
            ForwardTo(&presenter_, &Tpasswordbox::maskpasswordcheckClick));
    connect(Timer1_, &QTimer::timeout, this, ForwardTo(&presenter_, &Tpasswordbox::Timer1Timer));
}

// For Enter, from the main keys or the keypad, the presenter's answer becomes the filter's result:
// true stops the key here, false lets it go on to the field. Other keys, and events before Attach,
// take the normal path.
bool PasswordDialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (presenter_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken before the dialog can treat Enter as a press of a default button.
            if (watched == Passwordtext_) return presenter_->PasswordtextKeyPress('\r');
            if (watched == confirmtext_) return presenter_->confirmtextKeyPress('\r');
        }
    }
    return QDialog::eventFilter(watched, event);
}

// With a presenter attached the dialog does not close by itself: the request becomes a Cancel
// click, and the window stays until the presenter ends or hides it. Without one, Qt's own reject
// closes it.
void PasswordDialogWidget::reject() {
    if (presenter_) {
        presenter_->CancelBtnClick();
    } else {
        QDialog::reject();
    }
}

void PasswordDialogWidget::SetPrompt(const std::string& text) {
    passwordlabel_->setText(QString::fromStdString(text));
}

desktop::Rgb PasswordDialogWidget::PromptColor() const {
    const QColor c = passwordlabel_->palette().color(QPalette::WindowText);
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

void PasswordDialogWidget::SetPromptColor(desktop::Rgb color) {
    // The label's palette is copied, changed and set back, so its other colours stay as they were.
    QPalette palette = passwordlabel_->palette();
    palette.setColor(QPalette::WindowText, QColor(color.red, color.green, color.blue));
    passwordlabel_->setPalette(palette);
}

namespace {

// The field's text as UTF-8 in secret memory; the one copy made on the way
// is wiped. (The field's own buffer is Qt's, out of reach.)
tw::SecretString SecretTextOf(const QLineEdit& field) {
    QByteArray bytes = field.text().toUtf8();
    tw::SecretString text(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Wiped only after text has been built from it. bytes is the sole owner of its buffer, so
    // data() gives that buffer and not a fresh copy.
    tw::WipeSecret(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return text;
}

}  // namespace

tw::SecretString PasswordDialogWidget::PasswordText() const {
    return SecretTextOf(*Passwordtext_);
}

void PasswordDialogWidget::SetPasswordText(const std::string& text) {
    Passwordtext_->setText(QString::fromStdString(text));
}

tw::SecretString PasswordDialogWidget::ConfirmText() const {
    return SecretTextOf(*confirmtext_);
}

void PasswordDialogWidget::SetConfirmText(const std::string& text) {
    confirmtext_->setText(QString::fromStdString(text));
}

bool PasswordDialogWidget::MaskChecked() const {
    return maskpasswordcheck_->isChecked();
}

void PasswordDialogWidget::SetMaskChecked(bool checked) {
    maskpasswordcheck_->setChecked(checked);
}

void PasswordDialogWidget::SetPasswordMasked(bool masked) {
    // Only the display changes; the typed text stays in the field.
    Passwordtext_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

void PasswordDialogWidget::SetFocus(desktop::PasswordDialogControl control) {
    switch (control) {
        case desktop::PasswordDialogControl::Passwordtext:
            Passwordtext_->setFocus();
            break;
        case desktop::PasswordDialogControl::confirmtext:
            confirmtext_->setFocus();
            break;
        case desktop::PasswordDialogControl::OKBtn:
            OKBtn_->setFocus();
            break;
    }
}

// Hiding a dialog ends its exec(); ExecModal notices and runs it again, so the
// command still waits for OK or Cancel.
void PasswordDialogWidget::Hide() {
    // Counted so that ExecModal can see that exec() ended because of a Hide.
    ++hideCount_;
    hide();
}

void PasswordDialogWidget::Show() {
    show();
}

void PasswordDialogWidget::ExecModal() {
    // Cleared for each run, or the CloseModal of an earlier run would end this one at its first
    // Hide.
    closeRequested_ = false;
    CentreOnScreen(*this);
    while (true) {
        const int hidesBefore = hideCount_;
        exec();
        // Runs again only after a Hide that was followed by a Show. If hideCount_ goes from 4 to 5
        // and the window is visible again, exec() restarts; if it is still hidden, or the count is
        // still 4, the call returns.
        if (closeRequested_ || hideCount_ == hidesBefore || !isVisible()) break;
    }
}

void PasswordDialogWidget::CloseModal() {
    // Set before done(), which ends exec(), so the loop in ExecModal stops even if the dialog was
    // hidden and shown meanwhile. ExecModal does not read the Accepted result, so it says nothing
    // about OK or Cancel.
    closeRequested_ = true;
    done(QDialog::Accepted);
}

}  // namespace tw::gui
