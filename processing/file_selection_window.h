#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/file_selection_view.h"
#include "desktop/message_box.h"
#include "processing/directory_tree.h"
#include "processing/file_selection.h"
#include "session/session.h"

namespace tw {

// The file selection window: the drive drop-down, the directory tree, the file
// list with its pattern drop-down, and the selected list (session.selectedlist)
// with the buttons and menus that move files between them. Created once and
// shown modally as often as the Open command asks; OK and the close box keep the
// changes, Cancel puts back the list of the last activation.
class Topenform : public FileSelection {
  public:
    // Lists the mounted volumes for the drive drop-down (each activation asks again).
    using VolumeLister = std::function<std::vector<std::string>()>;

    Topenform(Session& session, desktop::FileSelectionView& view, desktop::MessageBoxes& messages,
              VolumeLister listVolumes);
    Topenform(Session& session, desktop::FileSelectionView& view, desktop::MessageBoxes& messages);

    // FileSelection
    void ShowModal() override;
    void AddToSelection(const std::string& path) override;
    std::vector<std::string> AddPaths(const std::vector<std::string>& paths) override;
    // AddToSelection of each path in turn, as one change of the list.
    void AddManyToSelection(const std::vector<std::string>& paths);
    void RereadFileList() override;

    // Window events.
    void FormActivate();
    void FormClose();
    // Files and folders dragged over the window from a file manager: whether
    // the window takes them, and what it does when they are dropped.
    bool FormDragOver(const std::vector<std::string>& paths) const;
    void FormDragDrop(const std::vector<std::string>& paths);

    // Buttons.
    void acceptbuttnClick();
    void cancelbuttnClick();
    void addbuttnClick();
    void Button3Click();
    void Button1Click();
    void Button2Click();

    // Menu titles and their menus.
    void filelabelClick();
    void selectedlabelClick();
    // A right-click on the selected label, at a screen point.
    void selectedlabelContextPopup(desktop::ScreenPoint at);
    // Runs a menu item's handler (also for the selected label's right-click menu).
    void RunMenuItem(desktop::FileSelectionMenuItem item);
    void fpopupAcceptClick();
    void Cancel1Click();
    void spopupclearlistClick();
    void spopupclearselectedClick();
    void selectedmnuclearnonClick();
    void selmnufindencryptedClick();
    void selmnudehighlightClick();

    // Lists.
    void DriveComboBox1Change();
    // The directory tree's own behaviour: a double click (or Enter) on a row lists
    // that row's folder.
    void DirectoryListBox1Open(int row);
    void patternlistClick();
    void FileListBox1Change();
    void FileListBox1DblClick();
    // True when the key was taken (Enter); other keys are left to the list.
    bool FileListBox1KeyPress(char key);
    void selectedlistMouseDown(desktop::MouseButton button);

    // Scroll bars.
    void dirscrollChange();
    void filescrollChange();
    void selectedscrollChange();

    void ShowEncryptedCount();

    // What the window shows, for the main window and the tests.
    const std::string& directory() const { return directory_; }
    const std::string& mask() const { return mask_; }
    const std::vector<std::string>& fileItems() const { return files_; }
    const std::vector<std::string>& patterns() const { return patterns_; }
    const std::vector<std::string>& restorelist() const { return restorelist_; }

  private:
    template <typename Action>
    void Guarded(Action action);
    void SetDirectory(const std::string& directory);
    void ReadFileList();
    void SetMask(const std::string& mask);
    void BuildPatternList();
    void SyncSelectedView();
    void ShowSelectionCount();
    void AddFileRows(bool highlightedOnly);
    void RemoveRows(bool highlighted);
    void ShowLabelMenu(desktop::MenuTitle title, desktop::FileSelectionMenu menu);
    // Looks at every file of the selected list and calls seen(row, encrypted)
    // for each in order, leaving the context as detection on each would.
    void LookAtSelected(const std::function<void(std::size_t, bool)>& seen);

    Session& session_;
    desktop::FileSelectionView& view_;
    desktop::MessageBoxes& messages_;
    VolumeLister listVolumes_;

    std::vector<std::string> volumes_;
    std::string directory_;
    DirectoryTree tree_;
    std::string mask_ = "*.*";
    std::vector<std::string> files_;
    std::vector<std::string> patterns_;
    bool patternGuard_ = false;

    std::vector<std::string> restorelist_;
    // What the view's selected list shows, to notice changes the commands made
    // while the window was closed.
    std::vector<std::string> shownSelection_;
    std::string rememberedDrive_;
    std::string rememberedDirectory_;
};

}  // namespace tw
