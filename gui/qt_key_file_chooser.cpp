/*
 * Turns the program's filters into Qt name filters, runs a modal open dialog and returns the
 * chosen path as bytes, or nullopt if the user cancels.
 */
#include "gui/qt_key_file_chooser.h"

#include <QFileDialog>

#include "gui/file_system_name.h"
#include "gui/name_filter.h"

namespace tw::gui {

QStringList QtKeyFileChooser::NameFilters(const std::vector<desktop::FileFilter>& filters) {
    QStringList result;
    for (const auto& filter : filters) {
        result << QtNameFilter(QString::fromStdString(filter.name),
                               QString::fromStdString(filter.pattern));
    }
    return result;
}

std::optional<std::string> QtKeyFileChooser::ChooseFile(
    const std::string& title, const std::vector<desktop::FileFilter>& filters) {
    // The dialog is built anew for each call, so it uses the parent last given to SetParent.
    QFileDialog dialog(parent_, QString::fromStdString(title));
    dialog.setObjectName("PasswordOpenDialog");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // This mode allows one file, which must exist, so the first selected entry is the whole
    // choice.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(filters));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return FileSystemBytes(chosen.first());
}

}  // namespace tw::gui
