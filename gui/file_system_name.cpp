/*
 * Converts file names between QString and bytes with QFile's own matching pair of functions.
 */
#include "gui/file_system_name.h"

#include <QByteArray>
#include <QFile>

namespace tw::gui {

std::string FileSystemBytes(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QString FileSystemName(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace tw::gui
