#include "text/selection_text.h"

namespace tw {

std::string SelectionEndingBeforeNul(desktop::Editor& editor) {
    const std::string selected = editor.SelectedText();
    if (const auto nul = selected.find('\0'); nul != std::string::npos) {
        editor.SetSelectionLength(static_cast<std::int64_t>(nul));
        // Read again: the view decides what the shortened selection holds.
        return editor.SelectedText();
    }
    return selected;
}

}  // namespace tw
