#include "processing/file_selection_window.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <unordered_set>

#include "cipher/format_detection.h"
#include "cipher/format_display.h"
#include "cipher/share_out.h"
#include "processing/command_boundary.h"
#include "processing/directory_listing.h"
#include "processing/file_mask.h"
#include "processing/mounted_volumes.h"
#include "processing/paths_to_add.h"
#include "processing/sorted_insertion.h"

namespace tw {
namespace {

constexpr const char* kAllFiles = "*.*";
// The count's text reads "files(s)" on purpose: it is the window's own wording.
constexpr const char* kEncryptedSuffix = " files(s) encrypted.";
// A message naming what could not be added names at most this many paths.
constexpr std::size_t kMostRefusalsNamed = 10;

std::string RefusalMessage(const std::vector<std::string>& refused) {
    std::string message =
        refused.size() == 1
            ? "This was not added to the selected files list, as it is neither a file nor a "
              "folder:\n"
            : "These were not added to the selected files list, as they are neither files nor "
              "folders:\n";
    for (std::size_t i = 0; i < refused.size() && i < kMostRefusalsNamed; ++i) {
        message += "\n" + refused[i];
    }
    if (refused.size() > kMostRefusalsNamed) {
        message += "\n... and " + std::to_string(refused.size() - kMostRefusalsNamed) + " more";
    }
    return message;
}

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
    view_.SetStatusPanel(0, SelectedCountText(session_.selectedlist.size()));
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

std::vector<std::string> Topenform::AddPaths(const std::vector<std::string>& paths) {
    const PathsToAdd expanded = ExpandPathsToAdd(paths);
    if (!expanded.files.empty()) {
        Guarded([&] {
            AddManyToSelection(expanded.files);
            ShowEncryptedCount();
        });
    }
    if (!expanded.refused.empty()) {
        messages_.ShowMessage(desktop::MessageKind::Warning, RefusalMessage(expanded.refused),
                              desktop::MessageButtons::Ok);
    }
    return expanded.files;
}

bool Topenform::FormDragOver(const std::vector<std::string>& paths) const {
    return AnyFileOrFolder(paths);
}

void Topenform::FormDragDrop(const std::vector<std::string>& paths) {
    AddPaths(paths);
}

void Topenform::LookAtSelected(const std::function<void(std::size_t, bool)>& seen) {
    // Looking at a file is a few system calls, and a list may hold thousands:
    // they are looked at side by side, and what was found is then given to
    // the context in list order, as looking at each in turn would have left it.
    // A file that cannot be looked at ends the walk there.
    const std::vector<std::string>& list = session_.selectedlist;
    std::vector<FileDetection> found(list.size());
    std::vector<std::exception_ptr> failed(list.size());
    ShareOut(list.size(), [&](std::size_t first, std::size_t step) {
        for (std::size_t k = first; k < list.size(); k += step) {
            try {
                found[k] = LookAtFile(list[k]);
            } catch (...) {
                failed[k] = std::current_exception();
            }
        }
    });
    ProcessingContext& context = session_.context;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (failed[k]) {
            ForgetDetection(context);
            std::rethrow_exception(failed[k]);
        }
        GiveDetection(context, found[k]);
        seen(k, context.encodingFormat != EncodingFormat::Nonencoded);
    }
}

void Topenform::ShowEncryptedCount() {
    int count = 0;
    LookAtSelected([&](std::size_t, bool encrypted) { count += encrypted ? 1 : 0; });
    view_.SetStatusPanel(1, std::to_string(count) + kEncryptedSuffix);
}

void Topenform::AddManyToSelection(const std::vector<std::string>& paths) {
    SyncSelectedView();
    auto& list = session_.selectedlist;
    // The same as AddToSelection on each path in turn, in one pass: the
    // equality test by a set and the sorted places by one merge, so a folder
    // of thousands of files goes in at once.
    std::unordered_set<std::string_view> present(list.begin(), list.end());
    std::vector<std::string> fresh;
    for (const std::string& path : paths) {
        if (present.insert(path).second) fresh.push_back(path);
    }
    if (!fresh.empty()) {
        SortedInsertion merged = InsertAllSorted(list, std::move(fresh));
        list = std::move(merged.list);
        view_.InsertSelectedItems(merged.rows, merged.added);
        shownSelection_ = list;
    }
    ShowSelectionCount();
}

void Topenform::AddFileRows(bool highlightedOnly) {
    Guarded([&] {
        std::vector<std::string> paths;
        for (std::size_t row = 0; row < files_.size(); ++row) {
            if (highlightedOnly && !view_.IsFileHighlighted(static_cast<int>(row))) continue;
            paths.push_back(JoinPath(directory_, files_[row]));
        }
        AddManyToSelection(paths);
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
    // Walking from the first entry and looking at the same place again after
    // each deletion removes exactly the entries that match; all go in one call.
    std::vector<std::string> kept;
    std::vector<std::size_t> removed;
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (view_.IsSelectedHighlighted(static_cast<int>(row)) == highlighted) {
            removed.push_back(row);
        } else {
            kept.push_back(std::move(list[row]));
        }
    }
    list = std::move(kept);
    if (!removed.empty()) view_.DeleteSelectedItems(removed);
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
        LookAtSelected([this](std::size_t row, bool encrypted) {
            view_.SetSelectedHighlighted(static_cast<int>(row), encrypted);
        });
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
    const auto item = view_.PopupMenu(menu, title);
    view_.SetMenuTitleHighlighted(title, false);
    if (item) RunMenuItem(*item);
}

void Topenform::filelabelClick() {
    ShowLabelMenu(desktop::MenuTitle::filelabel, desktop::FileSelectionMenu::FilePopupMenu);
}

void Topenform::selectedlabelClick() {
    ShowLabelMenu(desktop::MenuTitle::selectedlabel, desktop::FileSelectionMenu::selectedPopup);
}

void Topenform::selectedlabelContextPopup(desktop::ScreenPoint at) {
    // The label's own right-click menu, as any control's: it opens where the
    // pointer is and leaves the label's colours alone.
    const auto item = view_.PopupMenu(desktop::FileSelectionMenu::selectedPopup, at);
    if (item) RunMenuItem(*item);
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

void Topenform::dirscrollChange() {
    view_.SlideList(desktop::SlidingList::DirectoryListBox1);
}

void Topenform::filescrollChange() {
    view_.SlideList(desktop::SlidingList::FileListBox1);
}

void Topenform::selectedscrollChange() {
    view_.SlideList(desktop::SlidingList::selectedlist);
}

}  // namespace tw
