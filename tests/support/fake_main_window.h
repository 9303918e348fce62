#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/clipboard.h"
#include "desktop/editor.h"
#include "desktop/help.h"
#include "desktop/main_window_view.h"
#include "desktop/printer.h"
#include "desktop/save_dialog.h"
#include "processing/file_selection.h"
#include "session/session.h"
#include "text/password_request.h"

// Scripted stand-ins for the main window's desktop side: each records what the
// presenter did to it and answers from what the test queued.
namespace tw::test {

class FakeMainWindowView : public desktop::MainWindowView {
  public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetStatusPanel(int panel, const std::string& text) override;
    void SetUndoEnabled(bool enabled) override { undoEnabled = enabled; }
    int EditScrollPosition() const override { return scrollPosition; }
    void SetEditScrollPosition(int position) override;
    void SetEditScrollMax(int maximum) override;
    std::vector<std::string> ScreenFontNames() const override { return screenFonts; }
    void SetFontNameItems(const std::vector<std::string>& names) override { fontItems = names; }
    void SetFontNameIndex(int row) override { fontIndex = row; }
    std::optional<std::string> SelectedFontName() const override { return selectedFontName; }
    std::string FontSizeText() const override { return fontSizeText; }
    void SetFontSizeText(const std::string& text) override { fontSizeText = text; }
    void SetTopmost(bool topmost) override { topmostCalls.push_back(topmost); }
    // Runs onClose (the window's close query) and closes when it says so.
    bool Close() override;

    // What a click on an editscroll arrow does before the handler runs.
    void ClickScroll(int step);

    std::string caption;
    std::string panels[3];
    bool undoEnabled = true;
    int scrollPosition = 0;
    int scrollMax = 0;
    std::vector<std::string> screenFonts;
    std::vector<std::string> fontItems;
    int fontIndex = -2;
    std::optional<std::string> selectedFontName;
    std::string fontSizeText;
    std::vector<bool> topmostCalls;
    std::function<bool()> onClose;
    bool closed = false;
};

// The editor: bytes with CR LF, a selection, a modified mark, one level of
// undo, and a clipboard of its own for Cut, Copy and Paste.
class FakeEditor : public desktop::Editor {
  public:
    std::string Text() const override { return text; }
    void SetText(const std::string& bytes, desktop::TextEncoding enc) override;
    void Clear() override;
    desktop::TextEncoding Encoding() const override { return encoding; }
    std::string SelectedText() const override;
    std::int64_t SelectionStart() const override { return selStart; }
    std::int64_t SelectionLength() const override { return selLength; }
    void SetSelectionStart(std::int64_t start) override;
    void SetSelectionLength(std::int64_t length) override;
    void ReplaceSelection(const std::string& bytes) override;
    bool Modified() const override { return modified; }
    void SetModified(bool value) override { modified = value; }
    void SetFocus() override { ++focusCount; }
    void Undo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;
    desktop::EditorFont Font() const override { return font; }
    void SetFontName(const std::string& name) override { font.name = name; }
    void SetFontSize(int points) override { font.pointSize = points; }

    // The user typing: replaces the selection and marks the text modified.
    void Type(const std::string& bytes);

    std::string text;
    desktop::TextEncoding encoding = desktop::TextEncoding::Utf8;
    std::int64_t selStart = 0;
    std::int64_t selLength = 0;
    bool modified = false;
    int focusCount = 0;
    int changeCount = 0;
    desktop::EditorFont font{"Sans", 8};
    std::string clipboard;
    std::optional<std::string> undoText;
    // The change event (wired to Tmainform::RichEdit1Change).
    std::function<void()> onChange;

  private:
    void Changed();
};

class FakeClipboard : public desktop::Clipboard {
  public:
    std::string Text() const override { return text.substr(0, text.find('\0')); }
    void SetText(const std::string& bytes) override { text = bytes; }
    void Clear() override { text.clear(); }
    std::string text;
};

class FakeSaveDialog : public desktop::SaveDialog {
  public:
    void SetTitle(const std::string& text) override { title = text; }
    // Pops the next queued answer; nothing queued means Cancel.
    std::optional<std::string> Execute() override;
    void QueueAnswer(std::optional<std::string> path) { answers.push_back(std::move(path)); }

    std::string title;
    std::vector<std::string> shownTitles;
    std::deque<std::optional<std::string>> answers;
    // Runs while the dialog is up (to look at the window behind it).
    std::function<void()> whileShown;
};

// Records every call as a line of text: "font Sans 8", "begin", "text 250 270 abc",
// "page", "end". Lines are lineHeight high; an empty text too.
class FakePrinter : public desktop::Printer {
  public:
    int PageHeight() override;
    bool ShowPrintDialog() override;
    void SetFont(const desktop::EditorFont& font) override;
    void BeginDoc() override;
    int TextHeight(const std::string& text) override;
    void TextOut(int x, int y, const std::string& text) override;
    void NewPage() override;
    void EndDoc() override;

    int pageHeight = 1000;
    int lineHeight = 100;
    bool dialogAnswer = true;
    // When set, BeginDoc throws a PrintError with this text.
    std::optional<std::string> failOnBegin;
    std::vector<std::string> calls;
    bool dialogShown = false;
    std::function<void()> whileShown;
};

class FakeHelp : public desktop::Help {
  public:
    void Contents(const std::string& helpFile) override { calls.push_back("contents " + helpFile); }
    void Search(const std::string& helpFile, const std::string& keyword) override {
        calls.push_back("search " + helpFile + " [" + keyword + "]");
    }
    void HowToUse() override { calls.push_back("howto"); }
    std::vector<std::string> calls;
};

// The file selection window: ShowModal makes the session's list what the test
// queued; AddToSelection appends unless the exact path is already there.
class ScriptedFileSelection : public FileSelection {
  public:
    explicit ScriptedFileSelection(Session& session) : session_(session) {}
    void ShowModal() override;
    void AddToSelection(const std::string& path) override;
    void RereadFileList() override { ++rereadCount; }

    std::deque<std::vector<std::string>> listsToChoose;
    int showCount = 0;
    int rereadCount = 0;

  private:
    Session& session_;
};

// The password dialog: each showing leaves the next queued answer in the
// context (an empty password and no key file when nothing is queued).
class ScriptedPasswordRequest : public PasswordRequest {
  public:
    struct Answer {
        std::string password;
        std::string keyFilePath;  // non-empty: a key file was chosen
        std::string keyMask;
    };
    explicit ScriptedPasswordRequest(Session& session) : session_(session) {}
    void ShowModal() override;
    void Queue(Answer answer) { answers.push_back(std::move(answer)); }

    std::deque<Answer> answers;
    int showCount = 0;
    // The operation word in the context when the dialog showed.
    std::vector<std::string> operations;

  private:
    Session& session_;
};

}  // namespace tw::test
