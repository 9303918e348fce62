#pragma once

#include <QString>
#include <functional>

#include "desktop/editor.h"

namespace tw::gui {

class PlainTextEditor;

// The editor control as the presenter sees it: the program's bytes in, the
// program's bytes out (see desktop::Editor), over the plain-text widget.
//
// One change notice per change: SetText, Clear and ReplaceSelection report
// exactly one RichEdit1Change each, and every edit of the user reports one.
//
// A Latin1 text that the user extends with a character beyond U+00FF (a paste
// from another program, say) cannot be written back byte for byte any more;
// the editor then switches to Utf8, so nothing typed is ever lost.
class QtEditor : public desktop::Editor {
  public:
    explicit QtEditor(PlainTextEditor* widget);

    // Run after every change of the text (RichEdit1Change).
    std::function<void()> changed;

    std::string Text() const override;
    void SetText(const std::string& bytes, desktop::TextEncoding encoding) override;
    void Clear() override;
    desktop::TextEncoding Encoding() const override { return encoding_; }

    std::string SelectedText() const override;
    std::int64_t SelectionStart() const override;
    std::int64_t SelectionLength() const override;
    void SetSelectionStart(std::int64_t start) override;
    void SetSelectionLength(std::int64_t length) override;
    void ReplaceSelection(const std::string& bytes) override;

    bool Modified() const override;
    void SetModified(bool modified) override;
    void SetFocus() override;

    void Undo() override;
    void Cut() override;
    void Copy() override;
    void Paste() override;

    desktop::EditorFont Font() const override;
    void SetFontName(const std::string& name) override;
    void SetFontSize(int points) override;

  private:
    QString WidgetText() const;
    // Runs a change made by the program, reporting it once.
    template <typename Change>
    void ProgramChange(Change change);
    void Changed(int position, int added);

    PlainTextEditor* widget_;
    desktop::TextEncoding encoding_ = desktop::TextEncoding::Utf8;
    bool programChange_ = false;
};

}  // namespace tw::gui
