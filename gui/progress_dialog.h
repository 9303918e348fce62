#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

#include "desktop/progress.h"

class QLabel;
class QProgressBar;

namespace tw::gui {

// Shows how far the work on a long file has come. The dialog appears only when
// one file takes longer than kShowAfterMs, so quick files never flash a window.
// It is modal and has no Cancel: the command always runs to its end. While it
// is up it repaints itself, but user input waits until the command is done.
class ProgressDialog : public QDialog, public desktop::Progress {
    Q_OBJECT
  public:
    static constexpr qint64 kShowAfterMs = 500;

    ProgressDialog(QString title, QWidget* parent = nullptr);

    void FileProgress(const std::string& path, std::int64_t done, std::int64_t total) override;
    void FileFinished(const std::string& path) override;

    // Milliseconds since the current file began; tests replace it.
    std::function<qint64()> elapsedMs;

    QString FileText() const;
    QString BytesText() const;

  private:
    void Refresh(const std::string& path, std::int64_t done, std::int64_t total);

    QLabel* fileLabel_;
    QLabel* bytesLabel_;
    QProgressBar* bar_;
    QElapsedTimer fileTimer_;
    QElapsedTimer paintTimer_;
};

}  // namespace tw::gui
