#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/about_box_view.h"
#include "desktop/main_window_frame.h"
#include "desktop/options_window_view.h"

namespace tw {
class TOptionsForm;
}

namespace tw::test {

// The options window: the selected item of each group, the active page and
// the caption. Pick plays the user's click on an item.
class FakeOptionsWindowView : public desktop::OptionsWindowView {
  public:
    int ItemIndex(desktop::OptionGroup group) const override;
    void SetItemIndex(desktop::OptionGroup group, int index) override;
    int ActivePage() const override { return page; }
    void SetCaption(const std::string& text) override { caption = text; }
    void Show() override;
    // Closes when onClose (the window's FormClose) agrees.
    bool Close() override;
    void MakeTopmost() override { ++topmostCount; }

    // A click on an item: runs the group's click handler only when the item
    // was not selected, as a radio group does.
    void Pick(desktop::OptionGroup group, int item);
    // The user turns to another page.
    void TurnTo(int newPage);

    TOptionsForm* presenter = nullptr;
    std::function<bool()> onClose;

    std::array<int, 9> items{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int page = 2;
    std::string caption;
    bool shown = false;
    int showCount = 0;
    int closeCount = 0;
    int topmostCount = 0;
};

// The main window's frame: its state after the calls, and every call in order
// ("client 390", "width 600", "height 480", "editor shown", "topmost on").
class FakeMainWindowFrame : public desktop::MainWindowFrame {
  public:
    void SetClientHeight(int height) override;
    void SetOuterWidth(int width) override;
    void SetOuterHeight(int height) override;
    void SetEditorVisible(bool visible) override;
    void SetTopmost(bool topmost) override;

    int clientHeight = 360;
    int outerWidth = 584;
    int outerHeight = 413;
    bool editorVisible = true;
    bool topmost = false;
    std::vector<std::string> calls;
};

// About boxes: each one made records its figures into the factory's log when shown.
class FakeAboutBoxFactory : public desktop::AboutBoxFactory {
  public:
    struct Shown {
        std::string physMem;
        std::string freeRes;
    };
    std::unique_ptr<desktop::AboutBoxView> CreateAboutBox() override;

    int created = 0;
    int alive = 0;
    std::vector<Shown> shown;
};

}  // namespace tw::test
