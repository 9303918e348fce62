#include "gui/plain_text_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "gui/editor_bytes.h"

namespace tw::gui {

PlainTextEditor::PlainTextEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the wrap width does not jump when the text grows past one screen.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    // Keep the selection as visible without the focus as with it: the text
    // commands work on the selection after a menu or a dialog took the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight,
               p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

qsizetype PlainTextEditor::Length() const {
    // characterCount() includes the final paragraph separator, which is not text.
    return document()->characterCount() - 1;
}

qsizetype PlainTextEditor::Room() const {
    const QTextCursor cursor = textCursor();
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    return std::max<qsizetype>(0, kMaxLength - (Length() - selected));
}

void PlainTextEditor::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool typesText =
        !text.isEmpty() && (text.at(0).isPrint() || text == "\r" || text == "\n" || text == "\t");
    if (typesText && !isReadOnly() && !(event->modifiers() & Qt::ControlModifier) &&
        Room() < text.size()) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool PlainTextEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void PlainTextEditor::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    QString text = WithWidgetLineBreaks(source->text());
    const qsizetype room = Room();
    // Like the edit controls of old, a paste beyond the limit is cut to fit.
    if (text.size() > room) {
        text.truncate(room);
        if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}

}  // namespace tw::gui
