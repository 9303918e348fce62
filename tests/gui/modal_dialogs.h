#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tw::test {

// Runs act on the first modal window that shows up within timeoutMs, from
// inside that window's own event loop, so a test can answer a dialog that
// the code under test opens with exec(). The flag tells whether it ran.
inline std::shared_ptr<bool> WhenModalShows(std::function<void(QWidget*)> act,
                                            int timeoutMs = 10000) {
    auto ran = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *ran = true;
            act(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return ran;
}

}  // namespace tw::test
