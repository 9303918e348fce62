/*
 * Converts between the clipboard's Unicode text and the program's byte strings.
 */
#include "gui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <utility>

#include "gui/editor_bytes.h"
#include "ui/editor_file_text.h"

namespace tw::gui {

using desktop::TextEncoding;

std::string QtClipboard::Text() const {
    QString text = QGuiApplication::clipboard()->text();
    // The text ends at its first NUL character, and whatever follows is dropped.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    // Whatever line breaks the other program used, the program gets CR LF.
    return WidgetTextToBytes(WithWidgetLineBreaks(std::move(text)), TextEncoding::Utf8);
}

void QtClipboard::SetText(const std::string& bytes) {
    // The encoding is chosen from the bytes themselves, while Text() returns UTF-8 whatever was
    // copied.
    QGuiApplication::clipboard()->setText(BytesToWidgetText(bytes, tw::EncodingFor(bytes)));
}

void QtClipboard::Clear() {
    QGuiApplication::clipboard()->clear();
}

void QtClipboard::ClearOwnSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A selection owned by another application is left alone.
    if (clipboard->supportsSelection() && clipboard->ownsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
}

}  // namespace tw::gui
