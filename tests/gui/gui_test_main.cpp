#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

// Qt widgets need one application object for the whole test program.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The program's own face and size, so the views are tested as they show.
    QApplication::setFont(QFont("DejaVu Sans", 8));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
