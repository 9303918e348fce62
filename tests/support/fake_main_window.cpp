/*
 * Simulates the main window, editor, save dialog and printer in memory. The window keeps its
 * scroll position in range whenever the position or the maximum changes. Editor edits go through
 * ReplaceSelection, which saves the undo text, moves the caret and raises the change event;
 * replacing or clearing the whole text drops the undo state instead. The dialog and printer log
 * what they were asked and return what the test prepared.
 */
#include "tests/support/fake_main_window.h"

#include <algorithm>

namespace tw::test {

void FakeMainWindowView::SetStatusPanel(int panel, const std::string& text) {
    panels[panel] = text;
}

void FakeMainWindowView::SetEditScrollPosition(int position) {
    // std::clamp needs its upper bound not to lie below the lower one, so a negative maximum is
    // treated as 0.
    scrollPosition = std::clamp(position, 0, std::max(scrollMax, 0));
}

void FakeMainWindowView::SetEditScrollMax(int maximum) {
    scrollMax = maximum;
    // Lowering the maximum drags the position along: position 7 with a new maximum of 4 becomes 4.
    scrollPosition = std::clamp(scrollPosition, 0, std::max(scrollMax, 0));
}

void FakeMainWindowView::ClickScroll(int step) {
    scrollPosition = std::clamp(scrollPosition + step, 0, std::max(scrollMax, 0));
}

bool FakeMainWindowView::Close() {
    // Without a close query the window closes; a query that returns false leaves it open.
    if (onClose && !onClose()) return false;
    closed = true;
    return true;
}

void FakeEditor::Changed() {
    ++changeCount;
    if (onChange) onChange();
}

void FakeEditor::SetText(const std::string& bytes, desktop::TextEncoding enc) {
    text = bytes;
    encoding = enc;
    selStart = 0;
    selLength = 0;
    undoText.reset();
    Changed();
}

void FakeEditor::Clear() {
    text.clear();
    encoding = desktop::TextEncoding::Utf8;
    selStart = 0;
    selLength = 0;
    undoText.reset();
    Changed();
}

std::string FakeEditor::SelectedText() const {
    return text.substr(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength));
}

void FakeEditor::SetSelectionStart(std::int64_t start) {
    selStart = std::clamp<std::int64_t>(start, 0, static_cast<std::int64_t>(text.size()));
    selLength = 0;
}

void FakeEditor::SetSelectionLength(std::int64_t length) {
    // The length is cut at the end of the text: in 10 bytes with the start at 8, a length of 5
    // becomes 2. The start must therefore be set first, which also resets the length.
    selLength =
        std::clamp<std::int64_t>(length, 0, static_cast<std::int64_t>(text.size()) - selStart);
}

void FakeEditor::ReplaceSelection(const std::string& bytes) {
    // Overwrites any earlier undo text, so only the latest edit can be undone.
    undoText = text;
    text.replace(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength), bytes);
    selStart += static_cast<std::int64_t>(bytes.size());
    selLength = 0;
    Changed();
}

void FakeEditor::Type(const std::string& bytes) {
    ReplaceSelection(bytes);
    // Set after the change event has run, so a change handler still sees the earlier mark.
    modified = true;
}

void FakeEditor::Undo() {
    if (!undoText) return;
    text = *undoText;
    undoText.reset();
    // The restored text may be shorter than the edited one, so the caret is held within it.
    selStart = std::min<std::int64_t>(selStart, static_cast<std::int64_t>(text.size()));
    selLength = 0;
    modified = true;
    Changed();
}

void FakeEditor::Cut() {
    clipboard = SelectedText();
    ReplaceSelection("");
    modified = true;
}

void FakeEditor::Copy() {
    clipboard = SelectedText();
}

void FakeEditor::Paste() {
    ReplaceSelection(clipboard);
    modified = true;
}

std::optional<std::string> FakeSaveDialog::Execute() {
    shownTitles.push_back(title);
    if (whileShown) whileShown();
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

int FakePrinter::PageHeight() {
    calls.push_back("pageheight");
    return pageHeight;
}

bool FakePrinter::ShowPrintDialog() {
    dialogShown = true;
    calls.push_back("dialog");
    if (whileShown) whileShown();
    return dialogAnswer;
}

void FakePrinter::SetFont(const desktop::EditorFont& font) {
    calls.push_back("font " + font.name + " " + std::to_string(font.pointSize));
}

void FakePrinter::BeginDoc() {
    // Throws before logging, so a failed start leaves no "begin" in calls.
    if (failOnBegin) throw desktop::PrintError(*failOnBegin);
    calls.push_back("begin");
}

int FakePrinter::TextHeight(const std::string&) {
    // The text is ignored, and the query leaves no line in calls.
    return lineHeight;
}

void FakePrinter::TextOut(int x, int y, const std::string& text) {
    calls.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + text);
}

void FakePrinter::NewPage() {
    calls.push_back("page");
}

void FakePrinter::EndDoc() {
    calls.push_back("end");
}

}  // namespace tw::test
