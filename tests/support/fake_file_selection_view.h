#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/file_selection_view.h"

namespace tw::test {

// A scripted file selection window. It keeps the lists as a list box would
// (rows with highlight flags, a focused row), runs `whileModal` while "modal",
// answers popup menus from a queue and records what the presenter showed.
class FakeFileSelectionView : public desktop::FileSelectionView {
  public:
    struct Row {
        std::string text;
        bool highlighted = false;
    };
    struct Popup {
        desktop::FileSelectionMenu menu;
        std::optional<desktop::MenuTitle> below;  // dropped from a title's label
        std::optional<desktop::ScreenPoint> at;   // or at a point
        bool titleHighlighted;                    // the menu's label's colours while it was open
    };

    void SetDriveItems(const std::vector<std::string>& items) override { driveItems = items; }
    int DriveIndex() const override { return driveIndex; }
    void SetDriveIndex(int row) override { driveIndex = row; }
    void SetDirectoryRows(const std::vector<desktop::DirectoryRow>& rows, int current) override;
    void SetFileItems(const std::vector<std::string>& names) override;
    bool IsFileHighlighted(int row) const override;
    int FileFocusIndex() const override { return fileFocus; }
    void SetPatternItems(const std::vector<std::string>& patterns) override;
    int PatternIndex() const override { return patternIndex; }
    void SetPatternIndex(int row) override { patternIndex = row; }
    void SetSelectedItems(const std::vector<std::string>& paths) override;
    void InsertSelectedItem(int row, const std::string& path) override;
    void DeleteSelectedItem(int row) override;
    void InsertSelectedItems(const std::vector<std::size_t>& rows,
                             const std::vector<std::string>& paths) override;
    void DeleteSelectedItems(const std::vector<std::size_t>& rows) override;
    bool IsSelectedHighlighted(int row) const override;
    void SetSelectedHighlighted(int row, bool highlighted) override;
    int SelectedFocusIndex() const override { return selectedFocus; }
    void SlideList(desktop::SlidingList list) override { slid.push_back(list); }
    void SetStatusPanel(int index, const std::string& text) override;
    void SetMenuTitleHighlighted(desktop::MenuTitle title, bool highlighted) override;
    std::optional<desktop::FileSelectionMenuItem> PopupMenu(desktop::FileSelectionMenu menu,
                                                            desktop::MenuTitle below) override;
    std::optional<desktop::FileSelectionMenuItem> PopupMenu(desktop::FileSelectionMenu menu,
                                                            desktop::ScreenPoint at) override;
    void ExecModal() override;
    void CloseModal() override { ++closeCount; }

    // The user highlights file rows by name (others lose their highlight), or
    // selected rows by index.
    void HighlightFiles(const std::vector<std::string>& names);
    void HighlightSelected(const std::vector<int>& rows);
    std::vector<std::string> SelectedTexts() const;
    std::vector<int> HighlightedSelectedRows() const;
    int FileRow(const std::string& name) const;

    void QueueMenuAnswer(std::optional<desktop::FileSelectionMenuItem> item) {
        menuAnswers.push_back(item);
    }

    std::function<void()> whileModal;

    std::vector<std::string> driveItems;
    int driveIndex = -1;
    std::vector<desktop::DirectoryRow> directoryRows;
    int directoryCurrent = -1;
    std::vector<std::string> fileItems;
    std::vector<bool> fileHighlighted;
    int fileFocus = -1;
    int fileItemsSetCount = 0;
    std::vector<std::string> patternItems;
    int patternIndex = -1;
    std::vector<Row> selected;
    int selectedFocus = -1;
    // How often the presenter handed over many rows in one call.
    int batchCalls = 0;
    std::vector<desktop::SlidingList> slid;
    std::array<std::string, 3> status;
    std::map<desktop::MenuTitle, bool> titleHighlighted;
    std::deque<std::optional<desktop::FileSelectionMenuItem>> menuAnswers;
    std::vector<Popup> popups;
    bool modal = false;
    int execCount = 0;
    int closeCount = 0;

  private:
    // Records the showing and answers from the queue.
    std::optional<desktop::FileSelectionMenuItem> Answer(Popup popup);
};

}  // namespace tw::test
