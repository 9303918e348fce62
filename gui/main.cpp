#include <QApplication>

#include "gui/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 8));
    tw::gui::MainWindow window;
    window.setWindowTitle("Untitled - Tarnwheel v1.51");
    window.PlaceAsDesigned();
    window.show();
    return app.exec();
}
