/*
 * Translates between the byte strings and byte offsets its callers use and the UTF-16 positions of
 * the Qt widget, with encoding_ governing each conversion. Changes made by the program run inside
 * ProgramChange, which mutes the widget's textChanged signal and reports once at the end. Changed
 * looks at inserted text and may move encoding_ from Latin1 to Utf8; byte offsets taken before
 * that may no longer fit.
 */
#include "gui/qt_editor.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "gui/editor_bytes.h"
#include "gui/plain_text_editor.h"

namespace tw::gui {

using desktop::TextEncoding;

QtEditor::QtEditor(PlainTextEditor* widget) : widget_(widget) {
    QObject::connect(widget_->document(), &QTextDocument::contentsChange, widget_,
                     [this](int position, int, int added) { Changed(position, added); });
    QObject::connect(widget_, &QPlainTextEdit::textChanged, widget_, [this] {
        if (!programChange_ && changed) changed();
    });
}

void QtEditor::Changed(int position, int added) {
    // Removing text cannot bring in a character that Latin1 lacks, and Utf8 holds them all.
    if (encoding_ != TextEncoding::Latin1 || added <= 0) return;
    QTextDocument* doc = widget_->document();
    // The clamp keeps characterAt within the document if the reported range reaches past its end.
    const int end = std::min(position + added, doc->characterCount());
    for (int i = position; i < end; ++i) {
        // Block boundaries read as U+2029; they are line breaks, not text.
        const QChar c = doc->characterAt(i);
        // For example, U+00E9 still fits Latin1, while the euro sign, U+20AC, forces the switch.
        if (c.unicode() > 0xFF && c != QChar::ParagraphSeparator) {
            encoding_ = TextEncoding::Utf8;
            return;
        }
    }
}

template <typename Change>
void QtEditor::ProgramChange(Change change) {
    programChange_ = true;
    change();
    // The flag is cleared before the report, so user edits are reported again from here on.
    programChange_ = false;
    if (changed) changed();
}

QString QtEditor::WidgetText() const {
    // toRawText keeps no-break spaces, which toPlainText would turn into ordinary ones, and its
    // indexes match the cursor positions.
    return widget_->document()->toRawText();
}

std::string QtEditor::Text() const {
    return WidgetTextToBytes(WidgetText(), encoding_);
}

void QtEditor::SetText(const std::string& bytes, TextEncoding encoding) {
    ProgramChange([&] {
        // The encoding must be set first: setPlainText triggers Changed, which checks the new text
        // against it.
        encoding_ = encoding;
        // setPlainText starts a fresh undo history.
        widget_->setPlainText(BytesToWidgetText(bytes, encoding));
    });
}

void QtEditor::Clear() {
    ProgramChange([&] {
        encoding_ = TextEncoding::Utf8;
        widget_->clear();
    });
}

std::string QtEditor::SelectedText() const {
    return WidgetTextToBytes(widget_->textCursor().selectedText(), encoding_);
}

std::int64_t QtEditor::SelectionStart() const {
    const int start = widget_->textCursor().selectionStart();
    // The offset is the byte length of the text before the selection. In Utf8 a selection after
    // one U+00E9 starts at byte 2, not 1.
    return ByteLength(QStringView(WidgetText()).first(start), encoding_);
}

std::int64_t QtEditor::SelectionLength() const {
    return ByteLength(widget_->textCursor().selectedText(), encoding_);
}

void QtEditor::SetSelectionStart(std::int64_t start) {
    const QString text = WidgetText();
    QTextCursor cursor = widget_->textCursor();
    // Moving the cursor this way drops the selection, so set the start before the length. A
    // negative start counts as 0.
    cursor.setPosition(
        int(CharPositionOfByte(text, std::max<std::int64_t>(0, start), encoding_, false)));
    widget_->setTextCursor(cursor);
}

void QtEditor::SetSelectionLength(std::int64_t length) {
    const QString text = WidgetText();
    QTextCursor cursor = widget_->textCursor();
    const int start = cursor.selectionStart();
    const std::int64_t startByte = ByteLength(QStringView(text).first(start), encoding_);
    // The end is found in bytes from the start of the text: a start at byte 2 and a length of 3
    // look up byte 5.
    const qsizetype end =
        CharPositionOfByte(text, startByte + std::max<std::int64_t>(0, length), encoding_, true);
    cursor.setPosition(start);
    // The anchor stays at the start and the caret goes to the end.
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    widget_->setTextCursor(cursor);
}

void QtEditor::ReplaceSelection(const std::string& bytes) {
    ProgramChange([&] {
        QTextCursor cursor = widget_->textCursor();
        // insertText replaces the selection and, unlike SetText, can be undone.
        cursor.insertText(BytesToWidgetText(bytes, encoding_));
        widget_->setTextCursor(cursor);
    });
}

bool QtEditor::Modified() const {
    return widget_->document()->isModified();
}
void QtEditor::SetModified(bool modified) {
    widget_->document()->setModified(modified);
}
void QtEditor::SetFocus() {
    widget_->setFocus(Qt::OtherFocusReason);
}

void QtEditor::Undo() {
    widget_->undo();
}
void QtEditor::Cut() {
    widget_->cut();
}
void QtEditor::Copy() {
    widget_->copy();
}
void QtEditor::Paste() {
    widget_->paste();
}

desktop::EditorFont QtEditor::Font() const {
    const QFont font = widget_->font();
    // pointSize() is -1 for a font sized in pixels; SetFontSize ignores such a value.
    return {font.family().toStdString(), font.pointSize()};
}

void QtEditor::SetFontName(const std::string& name) {
    QFont font = widget_->font();
    font.setFamily(QString::fromStdString(name));
    widget_->setFont(font);
}

void QtEditor::SetFontSize(int points) {
    if (points <= 0) return;
    QFont font = widget_->font();
    font.setPointSize(points);
    widget_->setFont(font);
}

}  // namespace tw::gui
