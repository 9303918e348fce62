/*
 * Builds the fixed-size about box from Qt widgets and shows it as a modal dialog. The constructor
 * places the children by pixel and leaves the labels for the two memory figures empty; SetPhysMem
 * and SetFreeRes fill them, and ExecModal centres the box and returns once it is closed. The
 * factory at the end hands out a new box over its parent at each call.
 */
#include "gui/about_box_widget.h"

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "gui/font_fitting.h"
#include "gui/program_icon.h"
#include "gui/screen_placement.h"
#include "ui/about_box.h"

namespace tw::gui {

namespace {

constexpr int kWidth = 357;
constexpr int kHeight = 243;
constexpr int kPhysMemLeft = 275;

QLabel* Label(QWidget* parent, const char* name, const QString& text, QPoint place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(place);
    // No layout manages these labels, so each takes its size from its text here; code that changes
    // the text or font later must call adjustSize() again.
    label->adjustSize();
    return label;
}

}  // namespace

AboutBoxWidget::AboutBoxWidget(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("AboutBox");
    setWindowTitle(QString::fromUtf8(kAboutCaption));
    setFixedSize(kWidth, kHeight);

    auto* icon = new QLabel(this);
    icon->setObjectName("ProgramIcon");
    icon->setGeometry(8, 12, 65, 65);
    // The program's own icon as the windows show it, or the drawn one.
    const QIcon windows = QApplication::windowIcon();
    icon->setPixmap(windows.isNull() ? ProgramIcon(65) : windows.pixmap(65, 65));

    Label(this, "Label1", QString::fromUtf8(kAboutProductLine), {81, 22});
    auto* bevel = new QFrame(this);
    bevel->setObjectName("Bevel1");
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel->setGeometry(81, 134, 260, 2);
    QLabel* label3 = Label(this, "Label3", QString::fromUtf8(kAboutPhysMemLabel), {81, 145});
    // The figure follows at x 275: the caption keeps clear of it.
    ShrinkFontToFit(*label3, label3->text(), kPhysMemLeft - 81 - 4);
    label3->adjustSize();
    PhysMem_ = Label(this, "PhysMem", QString(), {kPhysMemLeft, 145});
    Label(this, "Label4", QString::fromUtf8(kAboutMemoryInUseLabel), {81, 167});
    FreeRes_ = Label(this, "FreeRes", QString(), {276, 167});

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    ok->setGeometry(269, 210, 75, 25);
    ok->setDefault(true);
    // OK is the cancel button too: Escape closes the box as it does.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBoxWidget::SetPhysMem(const std::string& text) {
    const QString figure = QString::fromUtf8(text);
    // Each figure is fitted starting from the dialog's own font, so a short one after a long one
    // does not keep the shrunken face. The room is 357 - 275 - 4 = 78 pixels.
    PhysMem_->setFont(font());
    ShrinkFontToFit(*PhysMem_, figure, kWidth - kPhysMemLeft - 4);
    PhysMem_->setText(figure);
    PhysMem_->adjustSize();
}

void AboutBoxWidget::SetFreeRes(const std::string& text) {
    FreeRes_->setText(QString::fromUtf8(text));
    FreeRes_->adjustSize();
}

void AboutBoxWidget::ExecModal() {
    CentreOnScreen(*this);
    exec();
}

// The caller owns the box although it may also have a Qt parent; deleting it first takes it out of
// that parent's list of children.
std::unique_ptr<desktop::AboutBoxView> QtAboutBoxFactory::CreateAboutBox() {
    return std::make_unique<AboutBoxWidget>(parent_);
}

}  // namespace tw::gui
