#include "gui/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "gui/editor_bytes.h"

namespace tw::gui {

using desktop::MessageAnswer;
using desktop::MessageButtons;
using desktop::MessageKind;

namespace {

QMessageBox::Icon IconFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
        case MessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QtMessageBoxes::QtMessageBoxes(QString title, QWidget* parent)
    : title_(std::move(title)), parent_(parent) {}

MessageAnswer QtMessageBoxes::ShowMessage(MessageKind kind, const std::string& text,
                                          MessageButtons buttons) {
    // A box asked for while a modal dialog is up (the password dialog stays on
    // top) belongs over that dialog, or it could open hidden behind it.
    QWidget* owner = QApplication::activeModalWidget();
    QMessageBox box(IconFor(kind), title_, ProgramText(text), QMessageBox::NoButton,
                    owner ? owner : parent_);
    box.setTextFormat(Qt::PlainText);
    // The first button is the default one; closing the box without a button
    // counts as the "negative" answer of the set, so Escape and the close box
    // always have a meaning.
    switch (buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
        case MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
    }
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    switch (pressed ? box.standardButton(pressed) : QMessageBox::NoButton) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        default:
            break;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::No
           : buttons == MessageButtons::Ok  ? MessageAnswer::Ok
                                            : MessageAnswer::Cancel;
}

}  // namespace tw::gui
