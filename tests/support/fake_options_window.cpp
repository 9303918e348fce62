/*
 * Simulates the options window, the main window's frame and the about box. Pick and TurnTo act as
 * the user, storing the new value and then calling the presenter's handler, whereas SetItemIndex
 * only stores. The frame logs each change in order, and about boxes report their showings and
 * lifetimes to the factory that made them.
 */
#include "tests/support/fake_options_window.h"

#include "settings/options_form.h"

namespace tw::test {

namespace {

std::size_t Slot(desktop::OptionGroup group) {
    return static_cast<std::size_t>(group);
}

// Indexed by Slot, so the handlers must stand in the order of the OptionGroup values; a new group
// needs an entry at its own position.
constexpr void (TOptionsForm::*kClicks[])() = {
    &TOptionsForm::RadioGroup1Click, &TOptionsForm::RadioGroup2Click,
    &TOptionsForm::RadioGroup3Click, &TOptionsForm::RadioGroup4Click,
    &TOptionsForm::RadioGroup5Click, &TOptionsForm::RadioGroup6Click,
    &TOptionsForm::RadioGroup7Click, &TOptionsForm::RadioGroup8Click,
    &TOptionsForm::RadioGroup9Click,
};

class FakeAboutBox : public desktop::AboutBoxView {
  public:
    // The factory must outlive its boxes, since the destructor writes to it. The alive count lets
    // a test see whether a box has been released.
    explicit FakeAboutBox(FakeAboutBoxFactory& factory) : factory_(factory) { ++factory_.alive; }
    ~FakeAboutBox() override { --factory_.alive; }
    void SetPhysMem(const std::string& text) override { physMem_ = text; }
    void SetFreeRes(const std::string& text) override { freeRes_ = text; }
    // Copies the texts as they stand at the showing, so they remain readable after the box is
    // destroyed.
    void ExecModal() override { factory_.shown.push_back({physMem_, freeRes_}); }

  private:
    FakeAboutBoxFactory& factory_;
    std::string physMem_;
    std::string freeRes_;
};

}  // namespace

int FakeOptionsWindowView::ItemIndex(desktop::OptionGroup group) const {
    return items[Slot(group)];
}

void FakeOptionsWindowView::SetItemIndex(desktop::OptionGroup group, int index) {
    items[Slot(group)] = index;
}

void FakeOptionsWindowView::Show() {
    shown = true;
    ++showCount;
}

bool FakeOptionsWindowView::Close() {
    if (onClose && !onClose()) return false;
    shown = false;
    ++closeCount;
    return true;
}

void FakeOptionsWindowView::Pick(desktop::OptionGroup group, int item) {
    // Picking the item already chosen raises no click.
    if (items[Slot(group)] == item) return;
    // Stored before the handler runs, so a handler that asks for ItemIndex gets the new choice.
    items[Slot(group)] = item;
    if (presenter) (presenter->*kClicks[Slot(group)])();
}

void FakeOptionsWindowView::TurnTo(int newPage) {
    if (page == newPage) return;
    page = newPage;
    if (presenter) presenter->PageControl1Change();
}

void FakeMainWindowFrame::SetClientHeight(int height) {
    clientHeight = height;
    // One log serves all the setters, so a test can check their order as well as the final sizes.
    calls.push_back("client " + std::to_string(height));
}

void FakeMainWindowFrame::SetOuterWidth(int width) {
    outerWidth = width;
    calls.push_back("width " + std::to_string(width));
}

void FakeMainWindowFrame::SetOuterHeight(int height) {
    outerHeight = height;
    calls.push_back("height " + std::to_string(height));
}

void FakeMainWindowFrame::SetEditorVisible(bool visible) {
    editorVisible = visible;
    calls.push_back(visible ? "editor shown" : "editor hidden");
}

void FakeMainWindowFrame::SetTopmost(bool on) {
    topmost = on;
    calls.push_back(on ? "topmost on" : "topmost off");
}

std::unique_ptr<desktop::AboutBoxView> FakeAboutBoxFactory::CreateAboutBox() {
    ++created;
    return std::make_unique<FakeAboutBox>(*this);
}

}  // namespace tw::test
