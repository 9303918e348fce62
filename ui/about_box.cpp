/*
 * Fills the about box with two memory figures and then shows it: both fields come from a single
 * status reading, and they are set before ExecModal runs.
 */
#include "ui/about_box.h"

namespace tw {

TAboutBox::TAboutBox(desktop::AboutBoxView& view, MemoryStatusReader readStatus,
                     std::string thousandsSeparator)
    : view_(view),
      readStatus_(std::move(readStatus)),
      thousandsSeparator_(std::move(thousandsSeparator)) {}

void TAboutBox::FormCreate() {
    const MemoryStatus status = readStatus_();
    view_.SetPhysMem(FormatKilobytes(status.totalPhysBytes, thousandsSeparator_));
    view_.SetFreeRes(FormatMemoryLoad(status.memoryLoad));
}

void HelpAbout(desktop::AboutBoxFactory& factory, const MemoryStatusReader& readStatus,
               const std::string& thousandsSeparator) {
    const auto view = factory.CreateAboutBox();
    // The box holds a reference to *view, so the view is declared first and outlives it.
    TAboutBox box(*view, readStatus, thousandsSeparator);
    box.FormCreate();
    view->ExecModal();
}

}  // namespace tw
