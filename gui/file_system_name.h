#pragma once

#include <QString>
#include <string>

namespace tw::gui {

// File names cross between the widgets and the program here: the program
// keeps them as the file system's bytes, the widgets as text, converted the
// way Qt's file classes convert them.
std::string FileSystemBytes(const QString& name);
QString FileSystemName(const std::string& bytes);

}  // namespace tw::gui
