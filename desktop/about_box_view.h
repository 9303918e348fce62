#pragma once

#include <memory>
#include <string>

namespace tw::desktop {

// The about box (TAboutBox): its fixed texts, the program's icon and OK are
// the window's own; the presenter fills the two memory figures.
class AboutBoxView {
  public:
    virtual ~AboutBoxView() = default;

    virtual void SetPhysMem(const std::string& text) = 0;
    virtual void SetFreeRes(const std::string& text) = 0;
    // Shows the box modally, centred on the screen, until OK (or Escape, or
    // the close box) closes it.
    virtual void ExecModal() = 0;
};

// Makes a new about box each time one is opened.
class AboutBoxFactory {
  public:
    virtual ~AboutBoxFactory() = default;
    virtual std::unique_ptr<AboutBoxView> CreateAboutBox() = 0;
};

}  // namespace tw::desktop
