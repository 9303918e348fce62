#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tw::desktop {

// The three lists of the file selection window that slide under their own
// horizontal scroll bars (dirscroll, filescroll, selectedscroll).
enum class SlidingList { DirectoryListBox1, FileListBox1, selectedlist };

// The two labels that act as menu titles, and their menus.
enum class MenuTitle { filelabel, selectedlabel };
enum class FileSelectionMenu { FilePopupMenu, selectedPopup };

// The items of those two menus.
enum class FileSelectionMenuItem {
    fpopupAccept,
    Cancel1,
    spopupclearlist,
    spopupclearselected,
    selectedmnuclearnon,
    selmnufindencrypted,
    selmnudehighlight,
};

enum class MouseButton { Left, Right, Middle };

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// One row of the directory tree list: the folder's name, how deep it sits, and
// whether it is drawn open (the folders on the way to the current one) or closed
// (the current folder's subfolders).
struct DirectoryRow {
    std::string name;
    int level = 0;
    bool open = false;
};

// What the file selection window's presenter asks of its window. Rows count
// from 0. Texts are file-system bytes (shown as UTF-8 when they are valid).
class FileSelectionView {
  public:
    virtual ~FileSelectionView() = default;

    // Drive drop-down: one row per mounted volume.
    virtual void SetDriveItems(const std::vector<std::string>& items) = 0;
    virtual int DriveIndex() const = 0;
    virtual void SetDriveIndex(int row) = 0;

    // Directory tree list; `current` is the row of the folder being listed.
    virtual void SetDirectoryRows(const std::vector<DirectoryRow>& rows, int current) = 0;

    // File list (multiple selection). Setting the items removes every highlight.
    virtual void SetFileItems(const std::vector<std::string>& names) = 0;
    virtual bool IsFileHighlighted(int row) const = 0;
    // The row with the focus, -1 when there is none.
    virtual int FileFocusIndex() const = 0;

    // Pattern drop-down.
    virtual void SetPatternItems(const std::vector<std::string>& patterns) = 0;
    virtual int PatternIndex() const = 0;
    virtual void SetPatternIndex(int row) = 0;

    // The selected list (multiple selection), kept equal to the session's list by
    // the presenter. Inserting and deleting keep the other rows' highlights.
    virtual void SetSelectedItems(const std::vector<std::string>& paths) = 0;
    virtual void InsertSelectedItem(int row, const std::string& path) = 0;
    virtual void DeleteSelectedItem(int row) = 0;
    // Many at once: paths[k] becomes row rows[k] of the resulting list (rows
    // ascending), and the rows to delete (ascending) go. A window with
    // thousands of rows takes them in one go.
    virtual void InsertSelectedItems(const std::vector<std::size_t>& rows,
                                     const std::vector<std::string>& paths) = 0;
    virtual void DeleteSelectedItems(const std::vector<std::size_t>& rows) = 0;
    virtual bool IsSelectedHighlighted(int row) const = 0;
    virtual void SetSelectedHighlighted(int row, bool highlighted) = 0;
    virtual int SelectedFocusIndex() const = 0;

    // Horizontal sliding: the list moves left inside the panel that clips it by
    // its scroll bar's position p, and widens by as much (its left edge at -p,
    // its width the panel's plus p), so that its right part comes into view.
    virtual void SlideList(SlidingList list) = 0;

    // Status panels 1 to 3 (index 0 to 2).
    virtual void SetStatusPanel(int index, const std::string& text) = 0;

    // Menu titles: painted in the highlight colours while their menu is open.
    virtual void SetMenuTitleHighlighted(MenuTitle title, bool highlighted) = 0;
    // Shows a menu and waits until it closes; the chosen item, if any. Below a
    // title, the menu drops from its label: at the label's left edge and 40
    // pixels below the label's top, counted from the window's outer corner.
    virtual std::optional<FileSelectionMenuItem> PopupMenu(FileSelectionMenu menu,
                                                           MenuTitle below) = 0;
    // At a screen point: where the pointer was when the user right-clicked.
    virtual std::optional<FileSelectionMenuItem> PopupMenu(FileSelectionMenu menu,
                                                           ScreenPoint at) = 0;

    // Shows the window modally; returns once it closed (by CloseModal or by the
    // title bar's close box).
    virtual void ExecModal() = 0;
    virtual void CloseModal() = 0;
};

}  // namespace tw::desktop
