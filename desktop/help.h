#pragma once

#include <string>

namespace tw::desktop {

// The help engine: three requests on a help file. When the file cannot be
// read the engine tells the user itself.
class Help {
  public:
    virtual ~Help() = default;
    // The help file's contents page.
    virtual void Contents(const std::string& helpFile) = 0;
    // The keyword search of the help file, starting from the keyword (may be empty).
    virtual void Search(const std::string& helpFile, const std::string& keyword) = 0;
    // The engine's own help on using help.
    virtual void HowToUse() = 0;
};

}  // namespace tw::desktop
