/*
 * Declares the dialog for picking files, which has controls for drives, directories, files,
 * patterns and the chosen paths. Data comes in through the FileSelectionView overrides as plain
 * strings, rows and indexes, so callers of that interface need no Qt types. The way back is
 * presenter_, the one link to the Topenform, which Attach sets after construction.
 */
#pragma once

#include <QDialog>
#include <array>

#include "desktop/file_selection_view.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollBar;
class QTreeWidget;

namespace tw {
class Topenform;
}

namespace tw::gui {

// The file selection window: 591 x 393, its controls where the form puts them.
// Events go to the Topenform; this class decides nothing.
class FileSelectionWidget : public QDialog, public desktop::FileSelectionView {
    Q_OBJECT
  public:
    // By Qt's ownership rule a parent, when given, deletes the dialog along with itself.
    explicit FileSelectionWidget(QWidget* parent = nullptr);

    // Stores only the address: the presenter is not owned and must outlive its use here. A second
    // call replaces the first presenter.
    void Attach(Topenform& presenter) { presenter_ = &presenter; }

    // desktop::FileSelectionView
    void SetDriveItems(const std::vector<std::string>& items) override;
    int DriveIndex() const override;
    void SetDriveIndex(int row) override;
    void SetDirectoryRows(const std::vector<desktop::DirectoryRow>& rows, int current) override;
    void SetFileItems(const std::vector<std::string>& names) override;
    bool IsFileHighlighted(int row) const override;
    int FileFocusIndex() const override;
    void SetPatternItems(const std::vector<std::string>& patterns) override;
    int PatternIndex() const override;
    void SetPatternIndex(int row) override;
    void SetSelectedItems(const std::vector<std::string>& paths) override;
    void InsertSelectedItem(int row, const std::string& path) override;
    void DeleteSelectedItem(int row) override;
    void InsertSelectedItems(const std::vector<std::size_t>& rows,
                             const std::vector<std::string>& paths) override;
    void DeleteSelectedItems(const std::vector<std::size_t>& rows) override;
    bool IsSelectedHighlighted(int row) const override;
    void SetSelectedHighlighted(int row, bool highlighted) override;
    int SelectedFocusIndex() const override;
    void SlideList(desktop::SlidingList list) override;
    void SetStatusPanel(int index, const std::string& text) override;
    void SetMenuTitleHighlighted(desktop::MenuTitle title, bool highlighted) override;
    // The two overloads differ only in where the menu opens, below a menu title or at a screen
    // point. The optional leaves room for a menu closed without a choice.
    std::optional<desktop::FileSelectionMenuItem> PopupMenu(desktop::FileSelectionMenu menu,
                                                            desktop::MenuTitle below) override;
    std::optional<desktop::FileSelectionMenuItem> PopupMenu(desktop::FileSelectionMenu menu,
                                                            desktop::ScreenPoint at) override;
    void ExecModal() override;
    void CloseModal() override;

    QMenu* menu(desktop::FileSelectionMenu which) const;

  protected:
    // Qt calls this before a watched object gets its event; returning true keeps the event from
    // that object.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Files and folders dragged from a file manager.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateTopRow();
    void CreateLists();
    void CreateButtons();
    void CreateScrollBars();
    void CreateStatusBar();
    void CreateMenus();
    // Connecting a signal needs a live sender, so the controls must exist before this runs.
    void ConnectEvents();
    // Returns the common base QWidget because the directory list is a QTreeWidget while the other
    // two are QListWidgets.
    QWidget* ListWidget(desktop::SlidingList list) const;
    QScrollBar* ScrollBar(desktop::SlidingList list) const;
    QLabel* MenuTitleLabel(desktop::MenuTitle title) const;

    // Null until Attach is called.
    Topenform* presenter_ = nullptr;
    bool dragTaken_ = false;  // the presenter took the drag now over the window
    // This pointer and the other control pointers have no initialiser, so they hold no usable
    // value until the controls are created.
    QLabel* filelabel_;
    QLabel* selectedlabel_;
    QPushButton* Button1_;
    QPushButton* Button2_;
    QComboBox* DriveComboBox1_;
    QComboBox* patternlist_;
    QPushButton* acceptbuttn_;
    QPushButton* cancelbuttn_;
    QFrame* dirpanel_;
    QTreeWidget* DirectoryListBox1_;
    QLabel* Panel2_;
    QFrame* filepanel_;
    QListWidget* FileListBox1_;
    QLabel* Panel1_;
    QFrame* selectedpanel_;
    QListWidget* selectedlist_;
    QPushButton* addbuttn_;
    QPushButton* removebuton_;
    QPushButton* Button3_;
    QPushButton* Button6_;
    QScrollBar* dirscroll_;
    QScrollBar* filescroll_;
    QScrollBar* selectedscroll_;
    QWidget* openstatusbar_;
    // The braces start all three panels as null; valid indexes are 0 to 2.
    std::array<QLabel*, 3> statusPanels_{};
    QMenu* FilePopupMenu_;
    QMenu* selectedPopup_;
};

}  // namespace tw::gui
