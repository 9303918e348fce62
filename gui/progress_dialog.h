#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

#include "desktop/progress.h"

class QLabel;
class QProgressBar;

namespace tw::gui {

// Shows how far long work has come: a command over many files (how many are
// done, the current file, its bytes) or one long file. The dialog appears
// only when the file or the command takes longer than kShowAfterMs, so quick
// work never flashes a window. It is modal and has no Cancel: the command
// always runs to its end. While it is up it repaints itself, but user input
// waits until the command is done.
class ProgressDialog : public QDialog, public desktop::Progress {
    Q_OBJECT
  public:
    static constexpr qint64 kShowAfterMs = 500;

    ProgressDialog(QString title, QWidget* parent = nullptr);

    void FileProgress(const std::string& path, std::int64_t done, std::int64_t total) override;
    void FileFinished(const std::string& path) override;
    void BatchProgress(std::size_t filesDone, std::size_t files) override;
    void BatchFinished() override;

    // Milliseconds since the current file and the current command began;
    // tests replace them.
    std::function<qint64()> elapsedMs;
    std::function<qint64()> batchElapsedMs;

    QString FilesText() const;
    QString FileText() const;
    QString BytesText() const;

  private:
    void ShowOrRefresh();
    void Refresh();

    QLabel* filesLabel_;
    QLabel* fileLabel_;
    QLabel* bytesLabel_;
    QProgressBar* bar_;
    QElapsedTimer fileTimer_;
    QElapsedTimer batchTimer_;
    QElapsedTimer paintTimer_;

    // What the dialog shows when it next paints.
    bool inBatch_ = false;
    std::size_t filesDone_ = 0;
    std::size_t files_ = 0;
    std::string path_;
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
};

}  // namespace tw::gui
