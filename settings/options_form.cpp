/*
 * Turns radio group selections into option bytes and into their effects on the main window and the
 * session. A selection made from code goes through SelectItem, which limits the index, sets the
 * view and then calls the group's click action; the action reads the item back from the view, so
 * the view has to be set first. LoadSettings replays the stored record along this path, and
 * FormClose writes the record out again. The "menu only" and editor actions can select an item in
 * each other's group, so one may run nested in the other; the record bytes set beforehand and
 * saveOffered_ steer the nested run.
 */
#include "settings/options_form.h"

#include <algorithm>

#include "files/file_error.h"
#include "settings/settings_file.h"

namespace tw {

using desktop::MessageButtons;
using desktop::MessageKind;
using desktop::OptionGroup;

namespace {

constexpr int kOnItem = 0;   // the first item switches an option on...
constexpr int kOffItem = 1;  // ...and the second off, except for chaining

// No selection (-1) is not the first item, so it yields 0 like the second item.
std::uint8_t OnWhenFirst(int item) {
    return item == kOnItem ? 1 : 0;
}

// Since IsOn accepts only 1, a damaged byte such as 5 selects the "off" item just as 0 does.
int ItemFor(std::uint8_t optionByte) {
    return IsOn(optionByte) ? kOnItem : kOffItem;
}

}  // namespace

// The initial items must describe the same options as SettingsRecord::Defaults(), because
// LoadSettings runs no click action when there is no file. For example, initial item 1 of
// RadioGroup1 stands for engine 2, and initial item 0 of RadioGroup6 for showEditor 1.
const std::vector<OptionGroupDesign>& OptionGroupDesigns() {
    static const std::vector<OptionGroupDesign> designs = {
        {OptionGroup::RadioGroup1,
         "RadioGroup1",
         0,
         "Encryption Engines",
         {"&Text Engine", "&Binary Engine", "&Vavezodav Engine"},
         1},
        {OptionGroup::RadioGroup2,
         "RadioGroup2",
         0,
         "Cipher Block Chaining",
         {"Encrypt Password with &Itself", "Encrypt Password with &Encrypted Data"},
         0},
        {OptionGroup::RadioGroup3,
         "RadioGroup3",
         1,
         "Multiple File Processing",
         {"Process &All Selected Files", "Process &Only Currently Viewed File"},
         0},
        {OptionGroup::RadioGroup7,
         "RadioGroup7",
         1,
         "Password Checking",
         {"&Append Checksum to data", "&Don't Append Checksum to data"},
         0},
        {OptionGroup::RadioGroup9,
         "RadioGroup9",
         1,
         "Filename Scrambling",
         {"&Scramble filenames on encryption", "&Preserve filenames on encryption"},
         1},
        {OptionGroup::RadioGroup4,
         "RadioGroup4",
         2,
         "Always on top",
         {"Tarnwheel is always &Visible", "Tarnwheel can be &Covered"},
         1},
        {OptionGroup::RadioGroup5,
         "RadioGroup5",
         2,
         "Minimal Interface",
         {"Tarnwheel is &reduced to menu only", "Tarnwheel displays &full toolbar"},
         1},
        {OptionGroup::RadioGroup6,
         "RadioGroup6",
         2,
         "Integrated Editor",
         {"&Show Editor", "&Hide Editor"},
         0},
        {OptionGroup::RadioGroup8,
         "RadioGroup8",
         2,
         "Require password to run Tarnwheel",
         {"&Administrator password required", "Administrator password &Not required"},
         1},
    };
    return designs;
}

const OptionGroupDesign& DesignOf(OptionGroup group) {
    const auto& designs = OptionGroupDesigns();
    // The result of the search is dereferenced unchecked, so a group needs a row in the table
    // before it can be passed here or to SelectItem.
    return *std::find_if(designs.begin(), designs.end(),
                         [group](const OptionGroupDesign& d) { return d.group == group; });
}

TOptionsForm::TOptionsForm(Session& session, OptionsFormDesktop desktop, MainWindowSteps& mainform,
                           AdministratorCheck& admin, std::string settingsPath)
    : session_(session),
      view_(desktop.view),
      mainWindow_(desktop.mainWindow),
      boxes_(desktop.boxes),
      mainform_(mainform),
      admin_(admin),
      settingsPath_(std::move(settingsPath)) {
    // The first selections are the default settings; no action runs for them.
    for (const OptionGroupDesign& design : OptionGroupDesigns()) {
        view_.SetItemIndex(design.group, design.initialItem);
    }
    view_.SetCaption(kOptionWindowCaptions[0]);
}

void TOptionsForm::ReportError(const std::string& message) {
    boxes_.ShowMessage(MessageKind::Error, message, MessageButtons::Ok);
}

// ---- loading ----

bool TOptionsForm::LoadSettings() {
    // This is a reference to the session's own record, so the byte changes made by the click
    // actions below are seen by the later lines.
    SettingsRecord& settings = session_.settings;
    bool found = false;
    try {
        found = ReadSettingsFile(settingsPath_, settings);
    } catch (const FileError& error) {
        // Going on without the stored settings would skip the administrator check.
        ReportError(error.what());
        return false;
    }
    if (!found) {
        // The groups already show the defaults, so no action needs to run.
        settings = SettingsRecord::Defaults();
        // A failed write is only reported: the defaults are already in memory, so the program can
        // start with them, unlike after a failed read.
        try {
            WriteSettingsFile(settingsPath_, settings);
        } catch (const FileError& error) {
            ReportError(error.what());
        }
        return true;
    }

    // One at a time: each action may change a byte that a later line reads
    // (menu only forces the editor hidden).
    SelectItem(OptionGroup::RadioGroup1, static_cast<int>(settings.engine) - 1);
    // ItemFor would give the wrong item here, because in this group the second item means "on".
    SelectItem(OptionGroup::RadioGroup2, IsOn(settings.chaining) ? 1 : 0);
    SelectItem(OptionGroup::RadioGroup3, ItemFor(settings.processAll));
    SelectItem(OptionGroup::RadioGroup4, ItemFor(settings.alwaysOnTop));
    SelectItem(OptionGroup::RadioGroup5, ItemFor(settings.menuOnly));
    // With stored bytes menuOnly 1 and showEditor 1, applying "menu only" has by now cleared
    // showEditor, so ItemFor gives 1, that item is already selected, and the editor stays hidden.
    SelectItem(OptionGroup::RadioGroup6, ItemFor(settings.showEditor));
    SelectItem(OptionGroup::RadioGroup7, ItemFor(settings.appendChecksum));
    SelectItem(OptionGroup::RadioGroup9, ItemFor(settings.scrambleNames));
    if (IsOn(settings.adminRequired)) {
        // A cancelled check returns before RadioGroup8 is touched, but the options above have
        // already been applied.
        if (!admin_.CheckAdministrator()) return false;
        SelectItem(OptionGroup::RadioGroup8, kOnItem);
    } else {
        SelectItem(OptionGroup::RadioGroup8, kOffItem);
    }
    return true;
}

// ---- showing, selecting, closing ----

void TOptionsForm::TarnwheelPreferences1Click() {
    view_.Show();
}

int TOptionsForm::Item(OptionGroup group) const {
    return view_.ItemIndex(group);
}

void TOptionsForm::SelectItem(OptionGroup group, int index) {
    // For three engines last is 2. A stored engine of 7 arrives as index 6, is limited to 2, and
    // the click action then stores 3; a stored 0 arrives as -1, which clears the selection and
    // leaves the byte alone.
    const int last = static_cast<int>(DesignOf(group).items.size()) - 1;
    index = std::clamp(index, -1, last);
    // During loading, an option stored at its initial selection therefore runs no action.
    if (index == Item(group)) return;
    view_.SetItemIndex(group, index);
    if (index >= 0) RunClickAction(group);
}

void TOptionsForm::RunClickAction(OptionGroup group) {
    // The switch has no default case, so a compiler that checks enum switches can point out a
    // group added without an action.
    switch (group) {
        case OptionGroup::RadioGroup1:
            return RadioGroup1Click();
        case OptionGroup::RadioGroup2:
            return RadioGroup2Click();
        case OptionGroup::RadioGroup3:
            return RadioGroup3Click();
        case OptionGroup::RadioGroup4:
            return RadioGroup4Click();
        case OptionGroup::RadioGroup5:
            return RadioGroup5Click();
        case OptionGroup::RadioGroup6:
            return RadioGroup6Click();
        case OptionGroup::RadioGroup7:
            return RadioGroup7Click();
        case OptionGroup::RadioGroup8:
            return RadioGroup8Click();
        case OptionGroup::RadioGroup9:
            return RadioGroup9Click();
    }
}

// The three close buttons write nothing themselves; saving belongs to FormClose.
void TOptionsForm::options1Click() {
    view_.Close();
}
void TOptionsForm::options2Click() {
    view_.Close();
}
void TOptionsForm::options3Click() {
    view_.Close();
}

bool TOptionsForm::FormClose() {
    try {
        WriteSettingsFile(settingsPath_, session_.settings);
    } catch (const FileError& error) {
        // The choices stay in force in memory; the user may try again.
        ReportError(error.what());
        return false;
    }
    return true;
}

void TOptionsForm::PageControl1Change() {
    const int page = view_.ActivePage();
    // An index outside the caption array, such as -1 or 3, leaves the caption unchanged.
    if (page >= 0 && page < kOptionPageCount) {
        view_.SetCaption(kOptionWindowCaptions[static_cast<std::size_t>(page)]);
    }
}

// ---- click actions ----

void TOptionsForm::RadioGroup1Click() {
    const int item = Item(OptionGroup::RadioGroup1);
    // Items 0, 1 and 2 become engines 1, 2 and 3. Without a selection the previous engine is kept,
    // since item + 1 would store 0, which is no engine.
    if (item >= 0) session_.settings.engine = static_cast<std::uint8_t>(item + 1);
}

void TOptionsForm::RadioGroup2Click() {
    // The one reversed group: its second item switches chaining on.
    const bool on = Item(OptionGroup::RadioGroup2) == 1;
    session_.settings.chaining = on ? 1 : 0;
    // The flag in the session context repeats the settings byte, so both have to change together.
    session_.context.chained = on;
}

void TOptionsForm::RadioGroup3Click() {
    session_.settings.processAll = OnWhenFirst(Item(OptionGroup::RadioGroup3));
}

void TOptionsForm::RadioGroup4Click() {
    const std::uint8_t on = OnWhenFirst(Item(OptionGroup::RadioGroup4));
    session_.settings.alwaysOnTop = on;
    mainWindow_.SetTopmost(on == 1);
    // A topmost main window would otherwise cover this one.
    view_.MakeTopmost();
}

bool TOptionsForm::OfferSaveBeforeHiding() {
    // Nothing is offered when "menu only" has already done so for this same click, or when no
    // editor is shown whose text could go out of sight.
    if (saveOffered_ || !session_.editorShown) return true;
    try {
        mainform_.AskSaveChanges();
    } catch (const FileError& error) {
        ReportError(error.what());
        return false;
    }
    return true;
}

void TOptionsForm::RadioGroup5Click() {
    SettingsRecord& settings = session_.settings;
    if (Item(OptionGroup::RadioGroup5) == kOnItem) {
        if (!OfferSaveBeforeHiding()) {
            // The view is set directly rather than through SelectItem, which would run this action
            // again for the "off" item and resize the window. No byte has changed yet, so
            // restoring the item is enough.
            view_.SetItemIndex(OptionGroup::RadioGroup5, kOffItem);
            return;
        }
        // This byte must be set before the editor group is selected below: the nested
        // RadioGroup6Click checks it and then leaves the height alone, where it would otherwise
        // set the outer height to 100.
        settings.menuOnly = 1;
        mainWindow_.SetClientHeight(kMenuOnlyClientHeight);
        mainWindow_.SetOuterWidth(kMenuOnlyOuterWidth);
        // Without this flag the nested RadioGroup6Click would offer to save the same text a second
        // time.
        saveOffered_ = true;
        SelectItem(OptionGroup::RadioGroup6, kOffItem);
        saveOffered_ = false;
        // If the editor item was already "off", the SelectItem above did nothing, so the session
        // flag is cleared here as well.
        session_.editorShown = false;
    } else {
        settings.menuOnly = 0;
        // The height follows the editor byte: 390 with the editor on, 52 for the toolbar alone.
        // When RadioGroup6Click led here, it has already set that byte to 1.
        mainWindow_.SetClientHeight(IsOn(settings.showEditor) ? kEditorClientHeight
                                                              : kToolbarClientHeight);
        mainWindow_.SetOuterWidth(kFullOuterWidth);
    }
}

void TOptionsForm::RadioGroup6Click() {
    SettingsRecord& settings = session_.settings;
    if (Item(OptionGroup::RadioGroup6) == kOffItem) {
        // A hidden editor drops its text at the next command that changes
        // the viewed file: edited text is offered for saving first.
        if (!OfferSaveBeforeHiding()) {
            // As in RadioGroup5Click, the item is put back without running an action; the editor
            // is still visible and its byte still 1.
            view_.SetItemIndex(OptionGroup::RadioGroup6, kOnItem);
            return;
        }
        session_.editorShown = false;
        settings.showEditor = 0;
        mainWindow_.SetEditorVisible(false);
        if (!IsOn(settings.menuOnly)) mainWindow_.SetOuterHeight(kHiddenEditorOuterHeight);
        return;
    }
    session_.editorShown = true;
    // The byte has to be 1 before RadioGroup5 is selected below, because leaving "menu only" picks
    // the window height from it.
    settings.showEditor = 1;
    mainWindow_.SetEditorVisible(true);
    // An editor cannot be shown in a menu-only window, so that mode is left first. The outer
    // height comes afterwards, so that it has the last word over the client height set by the
    // nested action.
    SelectItem(OptionGroup::RadioGroup5, kOffItem);
    mainWindow_.SetOuterHeight(kShownEditorOuterHeight);
    const auto& list = session_.selectedlist;
    if (list.empty()) return;
    // An index that no longer fits the list, for example 5 with three files, falls back to the
    // first file.
    if (session_.viewedIndex < 0 || session_.viewedIndex >= static_cast<int>(list.size())) {
        session_.viewedIndex = 0;
    }
    try {
        mainform_.ReloadEditor(list[static_cast<std::size_t>(session_.viewedIndex)]);
    } catch (const FileError& error) {
        // A file that cannot be loaded is reported, but the editor stays shown and its option
        // stays on.
        ReportError(error.what());
    }
}

void TOptionsForm::RadioGroup7Click() {
    session_.settings.appendChecksum = OnWhenFirst(Item(OptionGroup::RadioGroup7));
}

void TOptionsForm::RadioGroup8Click() {
    // Nothing is asked now; the next start asks for the password.
    session_.settings.adminRequired = OnWhenFirst(Item(OptionGroup::RadioGroup8));
}

void TOptionsForm::RadioGroup9Click() {
    session_.settings.scrambleNames = OnWhenFirst(Item(OptionGroup::RadioGroup9));
}

}  // namespace tw
