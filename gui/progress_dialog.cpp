/*
 * Takes progress reports from running work, stores their figures and shows them once the file or
 * the batch has lasted long enough. FileProgress and BatchProgress both end in ShowOrRefresh,
 * which decides whether to show, repaint or skip, and then lets Qt handle the pending paint
 * events. An invalid timer means that nothing is being timed. Inside a batch the end of a file
 * leaves the dialog up, and BatchFinished hides it.
 */
#include "gui/progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/editor_bytes.h"

namespace tw::gui {

namespace {
// Repainting after every 30000-byte block (or every small file) would cost
// more than the work.
constexpr qint64 kRepaintEveryMs = 50;
}  // namespace

ProgressDialog::ProgressDialog(QString title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    filesLabel_ = new QLabel(this);
    filesLabel_->setObjectName("progressFiles");
    filesLabel_->hide();
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("progressFile");
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    fileLabel_->setTextFormat(Qt::PlainText);
    bytesLabel_ = new QLabel(this);
    bytesLabel_->setObjectName("progressBytes");
    bar_ = new QProgressBar(this);
    // The bar works in thousandths, because QProgressBar takes int values and a byte count may not
    // fit one.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    layout->addWidget(filesLabel_);
    layout->addWidget(fileLabel_);
    layout->addWidget(bar_);
    layout->addWidget(bytesLabel_);
    setMinimumWidth(360);
    // elapsed() has no defined result on an invalid timer, so both clocks read 0 then.
    elapsedMs = [this] { return fileTimer_.isValid() ? fileTimer_.elapsed() : 0; };
    batchElapsedMs = [this] { return batchTimer_.isValid() ? batchTimer_.elapsed() : 0; };
}

void ProgressDialog::FileProgress(const std::string& path, std::int64_t done, std::int64_t total) {
    // A report with done at 0 marks a new file and restarts its clock. A file whose first report
    // is already past 0 starts it too.
    if (done == 0 || !fileTimer_.isValid()) fileTimer_.start();
    path_ = path;
    done_ = done;
    total_ = total;
    ShowOrRefresh();
}

void ProgressDialog::FileFinished(const std::string&) {
    fileTimer_.invalidate();
    if (inBatch_) return;  // the command's dialog stays up for its next file
    paintTimer_.invalidate();
    if (isVisible()) hide();
}

void ProgressDialog::BatchProgress(std::size_t filesDone, std::size_t files) {
    // Only the first report of a batch starts the clock, so it measures the whole command.
    if (!inBatch_ || !batchTimer_.isValid()) batchTimer_.start();
    inBatch_ = true;
    filesDone_ = filesDone;
    files_ = files;
    ShowOrRefresh();
}

void ProgressDialog::BatchFinished() {
    inBatch_ = false;
    batchTimer_.invalidate();
    fileTimer_.invalidate();
    paintTimer_.invalidate();
    path_.clear();
    if (isVisible()) hide();
}

void ProgressDialog::ShowOrRefresh() {
    if (!isVisible()) {
        const bool longFile = fileTimer_.isValid() && elapsedMs() >= kShowAfterMs;
        // Many quick files can bring up the dialog together, though none of them reaches
        // kShowAfterMs alone.
        const bool longBatch = inBatch_ && batchElapsedMs() >= kShowAfterMs;
        if (!longFile && !longBatch) return;
        // The labels are filled before the window appears, so it never opens with old figures.
        Refresh();
        show();
        raise();
    } else if (paintTimer_.isValid() && paintTimer_.elapsed() < kRepaintEveryMs) {
        // Nothing is lost by skipping: the figures are stored, and the next report after the
        // interval shows the newest.
        return;
    } else {
        Refresh();
    }
    paintTimer_.start();
    // Paint only. Clicks and keys stay queued until the command has finished,
    // so no second command can start in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressDialog::Refresh() {
    const QLocale locale;
    filesLabel_->setVisible(inBatch_);
    if (inBatch_) {
        filesLabel_->setText(QStringLiteral("%1 of %2 files done")
                                 .arg(locale.toString(static_cast<qulonglong>(filesDone_)),
                                      locale.toString(static_cast<qulonglong>(files_))));
    }
    fileLabel_->setText(ProgramText(path_));
    bytesLabel_->setText(QStringLiteral("%1 of %2 bytes done")
                             .arg(locale.toString(static_cast<qlonglong>(done_)),
                                  locale.toString(static_cast<qlonglong>(total_))));
    // Over a command the bar counts files; for one file, its bytes.
    if (inBatch_ && files_ > 0) {
        // Multiplying first keeps the fraction in integer arithmetic: 3 of 8 files gives 3000 / 8
        // = 375.
        bar_->setValue(static_cast<int>(filesDone_ * 1000 / files_));
    } else {
        // An empty file has a total of 0, which must not become the divisor.
        bar_->setValue(total_ > 0 ? static_cast<int>(done_ * 1000 / total_) : 0);
    }
}

QString ProgressDialog::FilesText() const {
    return filesLabel_->text();
}
QString ProgressDialog::FileText() const {
    return fileLabel_->text();
}
QString ProgressDialog::BytesText() const {
    return bytesLabel_->text();
}

}  // namespace tw::gui
