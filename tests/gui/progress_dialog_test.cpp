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

}  // namespace
}  // namespace tw::gui
