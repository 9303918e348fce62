#include "gui/progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/editor_bytes.h"

namespace tw::gui {

namespace {
// Repainting after every 30000-byte block would cost more than the work.
constexpr qint64 kRepaintEveryMs = 50;
}  // namespace

ProgressDialog::ProgressDialog(QString title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    fileLabel_ = new QLabel(this);
    fileLabel_->setObjectName("progressFile");
    fileLabel_->setTextFormat(Qt::PlainText);
    bytesLabel_ = new QLabel(this);
    bytesLabel_->setObjectName("progressBytes");
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    layout->addWidget(fileLabel_);
    layout->addWidget(bar_);
    layout->addWidget(bytesLabel_);
    setMinimumWidth(360);
    elapsedMs = [this] { return fileTimer_.isValid() ? fileTimer_.elapsed() : 0; };
}

void ProgressDialog::FileProgress(const std::string& path, std::int64_t done, std::int64_t total) {
    if (done == 0 || !fileTimer_.isValid()) fileTimer_.start();
    if (!isVisible()) {
        if (elapsedMs() < kShowAfterMs) return;
        Refresh(path, done, total);
        show();
        raise();
    } else if (paintTimer_.isValid() && paintTimer_.elapsed() < kRepaintEveryMs) {
        return;
    } else {
        Refresh(path, done, total);
    }
    paintTimer_.start();
    // Paint only. Clicks and keys stay queued until the command has finished,
    // so no second command can start in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressDialog::FileFinished(const std::string&) {
    fileTimer_.invalidate();
    paintTimer_.invalidate();
    if (isVisible()) hide();
}

void ProgressDialog::Refresh(const std::string& path, std::int64_t done, std::int64_t total) {
    fileLabel_->setText(ProgramText(path));
    const QLocale locale;
    bytesLabel_->setText(QStringLiteral("%1 of %2 bytes done")
                             .arg(locale.toString(static_cast<qlonglong>(done)),
                                  locale.toString(static_cast<qlonglong>(total))));
    bar_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
}

QString ProgressDialog::FileText() const {
    return fileLabel_->text();
}
QString ProgressDialog::BytesText() const {
    return bytesLabel_->text();
}

}  // namespace tw::gui
