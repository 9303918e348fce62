/*
 * Keeps one QFileDialog for repeated use: the constructor sets the options that stay fixed,
 * SetTitle and SetFolder adjust it between runs, and Execute shows it modally and returns the path
 * as bytes, or nullopt if cancelled.
 */
#include "gui/qt_save_dialog.h"

#include <QFileDialog>

#include "gui/editor_bytes.h"
#include "gui/file_system_name.h"
#include "gui/name_filter.h"

namespace tw::gui {

QStringList SaveDialogNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Parts are taken in pairs: "A|*.a|B|*.b" gives two filters, at i = 0 and i = 2. A last name
    // without a pattern is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // With HideNameFilterDetails the dialog shows the text before the
        // last parentheses, that is the name exactly as written.
        filters.append(QtNameFilter(parts[i], parts[i + 1]));
    }
    return filters;
}

QtSaveDialog::QtSaveDialog(QWidget* parent, const QString& startFolder)
    : dialog_(new QFileDialog(parent)) {
    dialog_->setObjectName("SaveDialog");
    dialog_->setAcceptMode(QFileDialog::AcceptSave);
    dialog_->setFileMode(QFileDialog::AnyFile);
    // The commands ask "OK to overwrite %s" themselves.
    dialog_->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog_->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog_->setNameFilters(SaveDialogNameFilters(desktop::kSaveDialogFilter));
    // Qt appends this suffix to a name typed without one.
    dialog_->setDefaultSuffix(desktop::kSaveDialogDefaultExtension);
    dialog_->setDirectory(startFolder);
}

QtSaveDialog::~QtSaveDialog() {
    // The parent may have deleted the dialog already; the QPointer is then null and the delete
    // does nothing.
    delete dialog_;
}

void QtSaveDialog::SetTitle(const std::string& title) {
    dialog_->setWindowTitle(ProgramText(title));
}

void QtSaveDialog::SetFolder(const std::string& folder) {
    dialog_->setDirectory(FileSystemName(folder));
}

std::optional<std::string> QtSaveDialog::Execute() {
    dialog_->selectFile(QString());
    if (dialog_->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog_->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return FileSystemBytes(files.first());
}

}  // namespace tw::gui
