#pragma once

#include <string>

namespace tw::desktop {

// The nine radio groups of the options window, by their form names.
enum class OptionGroup {
    RadioGroup1,
    RadioGroup2,
    RadioGroup3,
    RadioGroup4,
    RadioGroup5,
    RadioGroup6,
    RadioGroup7,
    RadioGroup8,
    RadioGroup9,
};

// What the options window's presenter (TOptionsForm) asks of its window: a
// tool window above the main window, not modal, whose page control holds the
// radio groups as OptionGroupDesigns() lays them out.
//
// The window runs the presenter's RadioGroupNClick when the user picks an item
// that was not selected (picking the selected one runs nothing),
// PageControl1Change when another page becomes active, options1Click to
// options3Click for its three buttons, and FormClose whenever it is asked to
// close (its buttons, its close box); it closes only when FormClose agrees.
class OptionsWindowView {
  public:
    virtual ~OptionsWindowView() = default;

    // The group's selected item, -1 for none.
    virtual int ItemIndex(OptionGroup group) const = 0;
    // Selects an item (-1: none) without running the group's click handler.
    virtual void SetItemIndex(OptionGroup group, int index) = 0;

    // The active page, 0 to 2.
    virtual int ActivePage() const = 0;
    virtual void SetCaption(const std::string& caption) = 0;

    // Shows the window (or brings it to the front), not modally.
    virtual void Show() = 0;
    // Asks the window to close; returns whether it did.
    virtual bool Close() = 0;
    // Puts the window above every other one again, the main window included.
    virtual void MakeTopmost() = 0;
};

}  // namespace tw::desktop
