#pragma once

#include <string>

#include "desktop/editor.h"

namespace tw {

// The editor's selection as the commands that seal or encipher it take it:
// when the selected text holds a NUL, the selection is first shortened to end
// just before the first one (its start stays), so the NUL and what follows it
// stay in the editor outside the result. Returns the selected text then.
std::string SelectionEndingBeforeNul(desktop::Editor& editor);

}  // namespace tw
