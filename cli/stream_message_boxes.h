#pragma once

#include <ostream>
#include <string>

#include "desktop/message_box.h"

namespace tw::cli {

// The core's message boxes on the command line: each text goes to the stream
// (standard error) as it is, on a line of its own, and is answered as if its
// first button had been pressed (OK, or Yes): nobody is there to choose, and
// the boxes the file commands meet only tell.
class StreamMessageBoxes : public desktop::MessageBoxes {
  public:
    explicit StreamMessageBoxes(std::ostream& stream) : stream_(stream) {}

    desktop::MessageAnswer ShowMessage(desktop::MessageKind kind, const std::string& text,
                                       desktop::MessageButtons buttons) override;

    // The text of the last box shown, so a command can say why a file was
    // refused; empty when none was shown since the last Forget().
    const std::string& lastText() const { return lastText_; }
    void Forget() { lastText_.clear(); }

  private:
    std::ostream& stream_;
    std::string lastText_;
};

}  // namespace tw::cli
