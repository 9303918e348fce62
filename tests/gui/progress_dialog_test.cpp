// The progress dialog shows only for a file that takes long, and goes away
// when the file is done.

#include <gtest/gtest.h>

#include <QLocale>

#include "gui/progress_dialog.h"

namespace tw::gui {
namespace {

TEST(ProgressDialogTest, ShowsOnlyOnceAFileTakesLongerThanHalfASecond) {
    ProgressDialog dialog("Tarnwheel v1.51");
    qint64 now = 0;
    dialog.elapsedMs = [&] { return now; };

    dialog.FileProgress("/data/big.bin", 0, 90000);
    now = 400;
    dialog.FileProgress("/data/big.bin", 30000, 90000);
    EXPECT_FALSE(dialog.isVisible());

    now = 600;
    dialog.FileProgress("/data/big.bin", 60000, 90000);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowTitle(), "Tarnwheel v1.51");
    EXPECT_EQ(dialog.FileText(), "/data/big.bin");
    const QLocale locale;
    EXPECT_EQ(dialog.BytesText(),
              QString("%1 of %2 bytes done").arg(locale.toString(60000), locale.toString(90000)));

    dialog.FileFinished("/data/big.bin");
    EXPECT_FALSE(dialog.isVisible());

    // The next file starts its own half second.
    now = 0;
    dialog.FileProgress("/data/small.txt", 0, 10);
    dialog.FileProgress("/data/small.txt", 10, 10);
    EXPECT_FALSE(dialog.isVisible());
    dialog.FileFinished("/data/small.txt");
}

// A command over many small files shows once it has run half a second,
// counts the files done, names the current one with its bytes, and stays up
// from file to file until the command ends.
TEST(ProgressDialogTest, ShowsACommandOverManyFilesOnceItTakesLongerThanHalfASecond) {
    ProgressDialog dialog("Tarnwheel v1.51");
    qint64 now = 0;
    dialog.elapsedMs = [] { return 0; };  // every file by itself is quick
    dialog.batchElapsedMs = [&] { return now; };

    dialog.BatchProgress(0, 10000);
    dialog.FileProgress("/data/f1", 0, 4096);
    dialog.FileFinished("/data/f1");
    now = 450;
    dialog.BatchProgress(1, 10000);
    EXPECT_FALSE(dialog.isVisible());

    now = 550;
    dialog.BatchProgress(123, 10000);
    EXPECT_TRUE(dialog.isVisible());
    const QLocale locale;
    EXPECT_EQ(dialog.FilesText(),
              QString("%1 of %2 files done").arg(locale.toString(123), locale.toString(10000)));
    dialog.FileProgress("/data/f124", 0, 4096);
    dialog.FileFinished("/data/f124");
    EXPECT_TRUE(dialog.isVisible()) << "stays up between the files";

    dialog.BatchFinished();
    EXPECT_FALSE(dialog.isVisible());

    // Without a command a long file still shows on its own, without a count.
    qint64 file = 0;
    dialog.elapsedMs = [&] { return file; };
    dialog.FileProgress("/data/big.bin", 0, 90000);
    file = 700;
    dialog.FileProgress("/data/big.bin", 30000, 90000);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.FileText(), "/data/big.bin");
    dialog.FileFinished("/data/big.bin");
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace tw::gui
