#pragma once

#include "desktop/clipboard.h"

namespace tw::gui {

// The system clipboard through QClipboard (plain text, LF line breaks on this
// system; CR LF toward the program).
class QtClipboard : public desktop::Clipboard {
  public:
    std::string Text() const override;
    void SetText(const std::string& bytes) override;
    void Clear() override;
    void ClearOwnSelection() override;
};

}  // namespace tw::gui
