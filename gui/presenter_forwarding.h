#pragma once

#include <functional>

namespace tw::gui {

// A slot that runs one of the presenter's handlers, once a presenter is
// attached (*presenter not null). The widgets connect their signals before or
// as the presenter arrives, so the pointer is read when the signal comes.
template <typename Presenter>
std::function<void()> ForwardTo(Presenter* const* presenter, void (Presenter::*handler)()) {
    // std::mem_fn rather than a captured member pointer: g++ 12's UBSan
    // misreads such a capture and reports a false error.
    return [presenter, call = std::mem_fn(handler)] {
        if (*presenter) call(**presenter);
    };
}

}  // namespace tw::gui
