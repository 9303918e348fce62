// The save dialog opens in the folder the main window's commands set.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include "gui/qt_save_dialog.h"
#include "tests/support/temp_dir.h"

namespace tw::gui {
namespace {

TEST(QtSaveDialog, OpensInTheFolderLastSet) {
    test::TempDir first;
    test::TempDir second;
    QtSaveDialog dialog(nullptr, QString::fromStdString(first.path()));
    EXPECT_EQ(QDir(dialog.dialog()->directory()).canonicalPath(),
              QDir(QString::fromStdString(first.path())).canonicalPath());
    dialog.SetFolder(second.path());
    EXPECT_EQ(QDir(dialog.dialog()->directory()).canonicalPath(),
              QDir(QString::fromStdString(second.path())).canonicalPath());
}

}  // namespace
}  // namespace tw::gui
