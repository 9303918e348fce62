#pragma once

#include <functional>
#include <string>

#include "desktop/about_box_view.h"
#include "ui/memory_status.h"

namespace tw {

// The about box's fixed texts.
inline constexpr const char* kAboutCaption = "About Tarnwheel";
inline constexpr const char* kAboutProductLine = "Tarnwheel v1.51 for Linux";
inline constexpr const char* kAboutPhysMemLabel = "Physical Memory Available to Linux:";
inline constexpr const char* kAboutMemoryInUseLabel = "Memory in Use:";

using MemoryStatusReader = std::function<MemoryStatus()>;

// The about box: created for one showing and gone when it closes, so its
// figures are read afresh each time it opens.
class TAboutBox {
  public:
    TAboutBox(desktop::AboutBoxView& view, MemoryStatusReader readStatus,
              std::string thousandsSeparator);

    // Fills PhysMem and FreeRes from the memory status read now.
    void FormCreate();

  private:
    desktop::AboutBoxView& view_;
    MemoryStatusReader readStatus_;
    std::string thousandsSeparator_;
};

// Help, About...: creates the box, shows it modally and lets it go.
void HelpAbout(desktop::AboutBoxFactory& factory, const MemoryStatusReader& readStatus,
               const std::string& thousandsSeparator);

}  // namespace tw
