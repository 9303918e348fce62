#include "processing/file_selection_window.h"

#include <algorithm>

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "processing/command_boundary.h"
#include "processing/directory_listing.h"
#include "processing/file_mask.h"
#include "processing/mounted_volumes.h"
#include "processing/sorted_insertion.h"

namespace tw {
namespace {

constexpr const char* kAllFiles = "*.*";
constexpr const char* kSelectedSuffix = " file(s) selected for processing.";
// The count's text reads "files(s)" on purpose: it is the window's own wording.
constexpr const char* kEncryptedSuffix = " files(s) encrypted.";
// The menus open this far below a label's top, from the window's outer corner.
constexpr int kMenuDrop = 40;

}  // namespace

Topenform::Topenform(Session& session, desktop::FileSelectionView& view,
                     desktop::MessageBoxes& messages, VolumeLister listVolumes)
    : session_(session), view_(view), messages_(messages), listVolumes_(std::move(listVolumes)) {}

Topenform::Topenform(Session& session, desktop::FileSelectionView& view,
                     desktop::MessageBoxes& messages)
    : Topenform(session, view, messages, [] { return ReadMountedVolumes(); }) {}

// A file that vanished or cannot be opened stops the running action with the
// file layer's message; the window stays open.
template <typename Action>
void Topenform::Guarded(Action action) {
    ShowingFileErrors(messages_, action);
}

void Topenform::ShowModal() {
    Guarded([this] { FormActivate(); });
    view_.ExecModal();
    FormClose();
}

void Topenform::FormActivate() {
    volumes_ = listVolumes_();
    view_.SetDriveItems(volumes_);
    if (!rememberedDrive_.empty()) {
        // The folder may have gone (or its volume been unmounted) since the
        // window closed; then the nearest folder above it is shown.
        SetDirectory(rememberedDirectory_);
    } else {
        SetDirectory(CurrentDirectory());
    }
    SyncSelectedView();
    restorelist_ = session_.selectedlist;
    ShowSelectionCount();
    view_.SetStatusPanel(2, "");
    ShowEncryptedCount();
}

void Topenform::FormClose() {
    rememberedDirectory_ = directory_;
    const int drive = view_.DriveIndex();
    if (drive >= 0 && drive < static_cast<int>(volumes_.size())) {
        rememberedDrive_ = volumes_[static_cast<std::size_t>(drive)];
    } else {
        rememberedDrive_ = "/";
    }
}

void Topenform::SetDirectory(const std::string& directory) {
    directory_ = NearestExistingDirectory(directory);
    tree_ = DirectoryTree(directory_);
    view_.SetDirectoryRows(tree_.rows(), tree_.currentRow());
    view_.SetDriveIndex(VolumeOf(directory_, volumes_));
    ReadFileList();
}

void Topenform::ReadFileList() {
    files_ = ListFiles(directory_, mask_);
    view_.SetFileItems(files_);
    FileListBox1Change();
}

void Topenform::SetMask(const std::string& mask) {
    if (mask == mask_) return;
    mask_ = mask;
    ReadFileList();
}

void Topenform::RereadFileList() {
    if (directory_.empty()) return;  // never shown: nothing is listed yet
    ReadFileList();
}

void Topenform::FileListBox1Change() {
    if (patternGuard_) {
        patternGuard_ = false;
        return;
    }
    if (mask_ != kAllFiles) {
        // Re-read under "*.*" here rather than through SetMask: that re-reading's
        // own notification would only build the same pattern list again.
        mask_ = kAllFiles;
        files_ = ListFiles(directory_, mask_);
        view_.SetFileItems(files_);
    }
    BuildPatternList();
}

void Topenform::BuildPatternList() {
    patterns_.assign(1, kAllFiles);
    for (const auto& name : files_) {
        const std::string pattern = FilePatternOf(name);
        if (std::find(patterns_.begin(), patterns_.end(), pattern) == patterns_.end()) {
            patterns_.push_back(pattern);
        }
    }
    view_.SetPatternItems(patterns_);
    view_.SetPatternIndex(0);
}

void Topenform::patternlistClick() {
    const int row = view_.PatternIndex();
    if (row < 0 || row >= static_cast<int>(patterns_.size())) return;
    patternGuard_ = true;
    SetMask(patterns_[static_cast<std::size_t>(row)]);
    patternGuard_ = false;
}

void Topenform::DriveComboBox1Change() {
    const int noted = VolumeOf(directory_, volumes_);
    const int chosen = view_.DriveIndex();
    if (chosen < 0 || chosen >= static_cast<int>(volumes_.size())) return;
    const std::string& root = volumes_[static_cast<std::size_t>(chosen)];
    if (!ChangeCurrentDirectory(root)) {
        view_.SetDriveIndex(noted);
        return;
    }
    SetDirectory(root);
}

void Topenform::DirectoryListBox1Open(int row) {
    if (row < 0 || row >= static_cast<int>(tree_.rows().size())) return;
    SetDirectory(tree_.PathOf(row));
}

// --- the selected list -------------------------------------------------------

void Topenform::SyncSelectedView() {
    if (shownSelection_ == session_.selectedlist) return;
    view_.SetSelectedItems(session_.selectedlist);
    shownSelection_ = session_.selectedlist;
}

void Topenform::ShowSelectionCount() {
    view_.SetStatusPanel(0, std::to_string(session_.selectedlist.size()) + kSelectedSuffix);
}

void Topenform::AddToSelection(const std::string& path) {
    SyncSelectedView();
    auto& list = session_.selectedlist;
    // Exact comparison: this file system tells "a.txt" from "A.txt", and both
    // may be selected. Only the order ignores letter case.
    if (std::find(list.begin(), list.end(), path) == list.end()) {
        const std::size_t row = SortedInsertPosition(list, path);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(row), path);
        view_.InsertSelectedItem(static_cast<int>(row), path);
        shownSelection_ = list;
    }
    ShowSelectionCount();
}

bool Topenform::IsEncrypted(const std::string& path) {
    DetectEncodingFormat(session_.context, path);
    return session_.context.encodingFormat != EncodingFormat::Nonencoded;
}

void Topenform::ShowEncryptedCount() {
    int count = 0;
    for (const auto& path : session_.selectedlist) {
        if (IsEncrypted(path)) ++count;
    }
    view_.SetStatusPanel(1, std::to_string(count) + kEncryptedSuffix);
}

void Topenform::AddFileRows(bool highlightedOnly) {
    Guarded([&] {
        // The names are taken first: adding never changes the file list, but the
        // loop should not depend on that.
        const std::vector<std::string> names = files_;
        for (std::size_t row = 0; row < names.size(); ++row) {
            if (highlightedOnly && !view_.IsFileHighlighted(static_cast<int>(row))) continue;
            AddToSelection(JoinPath(directory_, names[row]));
        }
        ShowEncryptedCount();
    });
}

void Topenform::addbuttnClick() {
    AddFileRows(true);
}

void Topenform::Button3Click() {
    AddFileRows(false);
}

bool Topenform::FileListBox1KeyPress(char key) {
    if (key != '\r') return false;
    addbuttnClick();
    return true;
}

void Topenform::FileListBox1DblClick() {
    // A double click with no highlighted entry under the focus (an empty
    // directory, say) names no file; it adds nothing rather than an empty entry.
    const int row = view_.FileFocusIndex();
    if (row < 0 || row >= static_cast<int>(files_.size()) || !view_.IsFileHighlighted(row)) return;
    Guarded([&] {
        AddToSelection(JoinPath(directory_, files_[static_cast<std::size_t>(row)]));
        ShowEncryptedCount();
    });
}

void Topenform::RemoveRows(bool highlighted) {
    SyncSelectedView();
    auto& list = session_.selectedlist;
    std::size_t row = 0;
    while (row < list.size()) {
        if (view_.IsSelectedHighlighted(static_cast<int>(row)) == highlighted) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(row));
            view_.DeleteSelectedItem(static_cast<int>(row));
        } else {
            ++row;
        }
    }
    shownSelection_ = list;
    ShowSelectionCount();
    Guarded([this] { ShowEncryptedCount(); });
}

void Topenform::spopupclearlistClick() {
    session_.selectedlist.clear();
    view_.SetSelectedItems({});
    shownSelection_.clear();
    ShowSelectionCount();
    Guarded([this] { ShowEncryptedCount(); });
}

void Topenform::spopupclearselectedClick() {
    RemoveRows(true);
}

void Topenform::selectedmnuclearnonClick() {
    RemoveRows(false);
}

void Topenform::selmnufindencryptedClick() {
    SyncSelectedView();
    Guarded([this] {
        const auto& list = session_.selectedlist;
        for (std::size_t row = 0; row < list.size(); ++row) {
            view_.SetSelectedHighlighted(static_cast<int>(row), IsEncrypted(list[row]));
        }
    });
}

void Topenform::selmnudehighlightClick() {
    SyncSelectedView();
    for (std::size_t row = 0; row < session_.selectedlist.size(); ++row) {
        view_.SetSelectedHighlighted(static_cast<int>(row), false);
    }
}

void Topenform::selectedlistMouseDown(desktop::MouseButton button) {
    if (button != desktop::MouseButton::Left || session_.selectedlist.empty()) return;
    SyncSelectedView();
    const int row = view_.SelectedFocusIndex();
    if (row < 0 || row >= static_cast<int>(session_.selectedlist.size())) return;
    Guarded([&] {
        auto& context = session_.context;
        DetectEncodingFormat(context, session_.selectedlist[static_cast<std::size_t>(row)]);
        view_.SetStatusPanel(2, "Filesize " + std::to_string(context.currentFileSize) + " " +
                                    FormatDisplay(context));
    });
}

// --- closing -----------------------------------------------------------------

void Topenform::acceptbuttnClick() {
    view_.CloseModal();
}

void Topenform::fpopupAcceptClick() {
    view_.CloseModal();
}

void Topenform::cancelbuttnClick() {
    Cancel1Click();
}

void Topenform::Cancel1Click() {
    // The list goes back exactly as it was at activation, order included (the
    // commands may have left it out of sorted order; re-sorting would change it).
    session_.selectedlist = restorelist_;
    view_.SetSelectedItems(session_.selectedlist);
    shownSelection_ = session_.selectedlist;
    view_.CloseModal();
}

// --- menus -------------------------------------------------------------------

void Topenform::ShowLabelMenu(desktop::MenuTitle title, desktop::FileSelectionMenu menu) {
    view_.SetMenuTitleHighlighted(title, true);
    const auto origin = view_.WindowOrigin();
    const auto place = view_.MenuTitlePlace(title);
    const auto item = view_.PopupMenu(menu, {origin.x + place.x, origin.y + place.y + kMenuDrop});
    view_.SetMenuTitleHighlighted(title, false);
    if (item) RunMenuItem(*item);
}

void Topenform::filelabelClick() {
    ShowLabelMenu(desktop::MenuTitle::filelabel, desktop::FileSelectionMenu::FilePopupMenu);
}

void Topenform::selectedlabelClick() {
    ShowLabelMenu(desktop::MenuTitle::selectedlabel, desktop::FileSelectionMenu::selectedPopup);
}

void Topenform::Button1Click() {
    filelabelClick();
}

void Topenform::Button2Click() {
    selectedlabelClick();
}

void Topenform::RunMenuItem(desktop::FileSelectionMenuItem item) {
    using Item = desktop::FileSelectionMenuItem;
    switch (item) {
        case Item::fpopupAccept:
            fpopupAcceptClick();
            break;
        case Item::Cancel1:
            Cancel1Click();
            break;
        case Item::spopupclearlist:
            spopupclearlistClick();
            break;
        case Item::spopupclearselected:
            spopupclearselectedClick();
            break;
        case Item::selectedmnuclearnon:
            selectedmnuclearnonClick();
            break;
        case Item::selmnufindencrypted:
            selmnufindencryptedClick();
            break;
        case Item::selmnudehighlight:
            selmnudehighlightClick();
            break;
    }
}

// --- scroll bars ---------------------------------------------------------------

void Topenform::SlideList(desktop::SlidingList list) {
    // The panel clips the list: widening it by p and moving it left by p brings
    // its right part into view.
    const int p = view_.ScrollPosition(list);
    view_.PlaceList(list, -p, view_.PanelWidth(list) + p);
}

void Topenform::dirscrollChange() {
    SlideList(desktop::SlidingList::DirectoryListBox1);
}

void Topenform::filescrollChange() {
    SlideList(desktop::SlidingList::FileListBox1);
}

void Topenform::selectedscrollChange() {
    SlideList(desktop::SlidingList::selectedlist);
}

}  // namespace tw
