/*
 * Holds the state of a file selection window in plain members that tests can read and set. The
 * presenter's calls update the rows, highlights and focus, while the helpers at the end act as the
 * user or summarise the lists. Row numbers are checked on insertion, deletion and highlight
 * access, so a wrong index throws at the call that passed it. Both popup overloads go through one
 * function that logs the popup and takes the next queued answer.
 */
#include "tests/support/fake_file_selection_view.h"

#include <algorithm>
#include <stdexcept>

namespace tw::test {

void FakeFileSelectionView::SetDirectoryRows(const std::vector<desktop::DirectoryRow>& rows,
                                             int current) {
    directoryRows = rows;
    directoryCurrent = current;
}

void FakeFileSelectionView::SetFileItems(const std::vector<std::string>& names) {
    fileItems = names;
    // The flags run parallel to the items, so both are replaced together and a new list starts
    // with nothing highlighted.
    fileHighlighted.assign(names.size(), false);
    fileFocus = names.empty() ? -1 : 0;
    ++fileItemsSetCount;
}

bool FakeFileSelectionView::IsFileHighlighted(int row) const {
    return fileHighlighted.at(static_cast<std::size_t>(row));
}

void FakeFileSelectionView::SetPatternItems(const std::vector<std::string>& patterns) {
    patternItems = patterns;
    patternIndex = -1;
}

void FakeFileSelectionView::SetSelectedItems(const std::vector<std::string>& paths) {
    selected.clear();
    for (const auto& path : paths) selected.push_back({path, false});
    selectedFocus = paths.empty() ? -1 : 0;
}

void FakeFileSelectionView::InsertSelectedItem(int row, const std::string& path) {
    // A row equal to the size is allowed and appends; deletion below has no such case.
    if (row < 0 || row > static_cast<int>(selected.size())) throw std::out_of_range("insert row");
    selected.insert(selected.begin() + row, {path, false});
}

void FakeFileSelectionView::DeleteSelectedItem(int row) {
    if (row < 0 || row >= static_cast<int>(selected.size())) throw std::out_of_range("delete row");
    selected.erase(selected.begin() + row);
    // Pulls the focus back when it falls off the end: with three rows and focus 2, deleting row 2
    // gives focus 1. Deleting the only row gives -1, meaning no focus.
    if (selectedFocus >= static_cast<int>(selected.size()))
        selectedFocus = static_cast<int>(selected.size()) - 1;
}

void FakeFileSelectionView::InsertSelectedItems(const std::vector<std::size_t>& rows,
                                                const std::vector<std::string>& paths) {
    if (rows.size() != paths.size()) throw std::invalid_argument("rows and paths");
    ++batchCalls;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Rows are positions in the finished list, so they must strictly ascend for each insertion
        // to land in its final place. For {a, d}, rows {1, 2} and paths {b, c} give a, b, c, d. A
        // repeated row is rejected too.
        if (k > 0 && rows[k] <= rows[k - 1]) throw std::invalid_argument("rows not ascending");
        InsertSelectedItem(static_cast<int>(rows[k]), paths[k]);
    }
}

void FakeFileSelectionView::DeleteSelectedItems(const std::vector<std::size_t>& rows) {
    ++batchCalls;
    // Rows refer to the list before the call, so deletion runs from the last to the first and no
    // pending index shifts. For {a, b, c, d} and rows {1, 3}, d goes first, then b, leaving a, c.
    // An empty batch does nothing but count.
    for (std::size_t k = rows.size(); k-- > 0;) {
        if (k > 0 && rows[k] <= rows[k - 1]) throw std::invalid_argument("rows not ascending");
        DeleteSelectedItem(static_cast<int>(rows[k]));
    }
}

bool FakeFileSelectionView::IsSelectedHighlighted(int row) const {
    return selected.at(static_cast<std::size_t>(row)).highlighted;
}

void FakeFileSelectionView::SetSelectedHighlighted(int row, bool highlighted) {
    selected.at(static_cast<std::size_t>(row)).highlighted = highlighted;
}

void FakeFileSelectionView::SetStatusPanel(int index, const std::string& text) {
    // There are three panels; an index outside 0 to 2 throws.
    status.at(static_cast<std::size_t>(index)) = text;
}

void FakeFileSelectionView::SetMenuTitleHighlighted(desktop::MenuTitle title, bool highlighted) {
    titleHighlighted[title] = highlighted;
}

std::optional<desktop::FileSelectionMenuItem> FakeFileSelectionView::PopupMenu(
    desktop::FileSelectionMenu menu, desktop::MenuTitle below) {
    return Answer({menu, below, std::nullopt, false});
}

std::optional<desktop::FileSelectionMenuItem> FakeFileSelectionView::PopupMenu(
    desktop::FileSelectionMenu menu, desktop::ScreenPoint at) {
    return Answer({menu, std::nullopt, at, false});
}

std::optional<desktop::FileSelectionMenuItem> FakeFileSelectionView::Answer(Popup popup) {
    const auto title = popup.menu == desktop::FileSelectionMenu::FilePopupMenu
                           ? desktop::MenuTitle::filelabel
                           : desktop::MenuTitle::selectedlabel;
    // Captured now because the presenter may change the highlight again after the menu closes. A
    // title never set before reads as not highlighted.
    popup.titleHighlighted = titleHighlighted[title];
    popups.push_back(popup);
    // An empty queue acts as a menu dismissed without a choice, the same as a queued nullopt.
    if (menuAnswers.empty()) return std::nullopt;
    const auto answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
}

void FakeFileSelectionView::ExecModal() {
    ++execCount;
    modal = true;
    // The modal loop lasts exactly as long as this callback; CloseModal only counts its calls and
    // does not cut it short.
    if (whileModal) whileModal();
    modal = false;
}

void FakeFileSelectionView::HighlightFiles(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < fileItems.size(); ++i) {
        // Names that are not in the list are ignored here, unlike in FileRow, which throws for
        // them.
        fileHighlighted[i] = std::find(names.begin(), names.end(), fileItems[i]) != names.end();
    }
}

void FakeFileSelectionView::HighlightSelected(const std::vector<int>& rows) {
    for (std::size_t i = 0; i < selected.size(); ++i) {
        selected[i].highlighted =
            std::find(rows.begin(), rows.end(), static_cast<int>(i)) != rows.end();
    }
}

std::vector<std::string> FakeFileSelectionView::SelectedTexts() const {
    std::vector<std::string> texts;
    for (const auto& row : selected) texts.push_back(row.text);
    return texts;
}

std::vector<int> FakeFileSelectionView::HighlightedSelectedRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (selected[i].highlighted) rows.push_back(static_cast<int>(i));
    }
    return rows;
}

int FakeFileSelectionView::FileRow(const std::string& name) const {
    const auto it = std::find(fileItems.begin(), fileItems.end(), name);
    if (it == fileItems.end()) throw std::out_of_range("no file row " + name);
    return static_cast<int>(it - fileItems.begin());
}

}  // namespace tw::test
