#pragma once

#include <QPlainTextEdit>

namespace tw::gui {

// The editor control: plain text only, lines wrapped at the window edge, a
// vertical scroll bar and no horizontal one, a limit on the number of
// characters the user can type or paste, and a selection that stays
// highlighted while another control has the focus.
class PlainTextEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr qsizetype kMaxLength = 20000000;

    explicit PlainTextEditor(QWidget* parent = nullptr);

    // Characters in the text; a line break counts as one.
    qsizetype Length() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

  private:
    // How many characters could be inserted in place of the selection.
    qsizetype Room() const;
};

}  // namespace tw::gui
