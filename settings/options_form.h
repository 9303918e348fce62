#pragma once

#include <array>
#include <string>
#include <vector>

#include "desktop/main_window_frame.h"
#include "desktop/message_box.h"
#include "desktop/options_window_view.h"
#include "processing/main_window_steps.h"
#include "session/session.h"
#include "settings/administrator_check.h"

namespace tw {

// How the options window is laid out: its pages, and on each its radio groups
// from top to bottom with their captions, items and first selection.
struct OptionGroupDesign {
    desktop::OptionGroup group;
    const char* name;  // the form name, "RadioGroup1"
    int page;          // 0 Encryption, 1 Processing, 2 Interface
    const char* caption;
    std::vector<const char*> items;
    int initialItem;
};

inline constexpr int kOptionPageCount = 3;
inline constexpr std::array<const char*, kOptionPageCount> kOptionPageCaptions = {
    "&Encryption", "&Processing", "&Interface"};
// The window caption while each page is active.
inline constexpr std::array<const char*, kOptionPageCount> kOptionWindowCaptions = {
    "Encryption Options", "Processing Options", "Interface Options"};
// The button at the bottom of each page that closes the window.
struct OptionCloseButtonDesign {
    const char* name;
    const char* caption;
};
inline constexpr std::array<OptionCloseButtonDesign, kOptionPageCount> kOptionCloseButtons = {
    {{"options1", "&O.K."}, {"options2", "&OK"}, {"options3", "&O.K."}}};
// The page that is active when the window is created.
inline constexpr int kOptionFirstPage = 2;

// In page order, and on each page from top to bottom.
const std::vector<OptionGroupDesign>& OptionGroupDesigns();
const OptionGroupDesign& DesignOf(desktop::OptionGroup group);

// The screen side of the options window, as its presenter uses it.
struct OptionsFormDesktop {
    desktop::OptionsWindowView& view;
    desktop::MainWindowFrame& mainWindow;
    desktop::MessageBoxes& boxes;
};

// The options window: the only editor of the settings record. Each radio
// group owns one byte of it; picking an item stores the byte and applies the
// option at once, and every closing of the window writes the record to the
// settings file. At start-up LoadSettings applies the stored record by
// selecting the items, so that the same click actions run.
class TOptionsForm {
  public:
    // mainform: the main window's steps (the offer to save the editor's text,
    // loading the viewed file). admin: the start-up administrator check.
    // settingsPath: the full path of the settings file.
    TOptionsForm(Session& session, OptionsFormDesktop desktop, MainWindowSteps& mainform,
                 AdministratorCheck& admin, std::string settingsPath);

    // The start-up step: reads the settings file (or writes the defaults when
    // there is none) and applies it, then runs the administrator check when
    // the settings ask for it. False when the program is to end: the file
    // could not be read (reported here), or the check was cancelled.
    bool LoadSettings();

    // File, Tarnwheel Preferences: shows the window, not modally.
    void TarnwheelPreferences1Click();

    // Selects an item of a group from code: nothing happens when it is the
    // selected one already; otherwise it becomes selected and the group's
    // click action runs as after the user's click. Below -1 counts as -1 (no
    // item, no action), beyond the last item as the last.
    void SelectItem(desktop::OptionGroup group, int index);

    // Click actions; each reads the group's selected item from the window.
    void RadioGroup1Click();
    void RadioGroup2Click();
    void RadioGroup3Click();
    void RadioGroup4Click();
    void RadioGroup5Click();
    void RadioGroup6Click();
    void RadioGroup7Click();
    void RadioGroup8Click();
    void RadioGroup9Click();

    void options1Click();
    void options2Click();
    void options3Click();
    // Every closing of the window: writes the settings file. A file that
    // cannot be written is reported and keeps the window open (false).
    bool FormClose();
    void PageControl1Change();

    // The main window's designed sizes that the click actions set.
    static constexpr int kMenuOnlyClientHeight = 0;
    static constexpr int kMenuOnlyOuterWidth = 292;
    static constexpr int kEditorClientHeight = 390;
    static constexpr int kToolbarClientHeight = 52;  // speed bar 32, status bar 20
    static constexpr int kFullOuterWidth = 600;
    static constexpr int kHiddenEditorOuterHeight = 100;
    static constexpr int kShownEditorOuterHeight = 480;

  private:
    int Item(desktop::OptionGroup group) const;
    void RunClickAction(desktop::OptionGroup group);
    // Offers to save the editor's text before the editor goes out of sight.
    // False when saving failed (reported): the editor then stays.
    bool OfferSaveBeforeHiding();
    void ReportError(const std::string& message);

    Session& session_;
    desktop::OptionsWindowView& view_;
    desktop::MainWindowFrame& mainWindow_;
    desktop::MessageBoxes& boxes_;
    MainWindowSteps& mainform_;
    AdministratorCheck& admin_;
    std::string settingsPath_;
    // Set while "menu only" hides the editor, which has offered the save already.
    bool saveOffered_ = false;
};

}  // namespace tw
