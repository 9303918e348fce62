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

  private:
    std::ostream& stream_;
};

}  // namespace tw::cli
