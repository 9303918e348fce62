/*
 * Builds the options pages and radio groups from the design tables and links them to the
 * presenter. The constructor creates the page layouts, fills them with groups and ends each with a
 * closing button. CreateGroup numbers the radio buttons by row, and those ids are what ItemIndex
 * reads and SetItemIndex selects. A user's pick runs from the button group through RunClick to the
 * presenter, while SetItemIndex changes the selection silently. Closing asks the presenter's
 * FormClose first.
 */
#include "gui/options_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "gui/font_fitting.h"
#include "gui/presenter_forwarding.h"
#include "settings/options_form.h"

namespace tw::gui {

using desktop::OptionGroup;

namespace {

constexpr int kWidth = 231;
constexpr int kHeight = 365;

// The value indexes both groups_ and kClicks, nine entries each, so it must lie in 0 to 8.
std::size_t Slot(OptionGroup group) {
    return static_cast<std::size_t>(group);
}

// The caption without its "&" marks, as it is drawn.
QString Drawn(const char* caption) {
    QString text = QString::fromUtf8(caption);
    text.remove('&');
    return text;
}

// Kept in the order of OptionGroup's values, since RunClick indexes it by Slot; an entry out of
// place would run another group's handler.
void (TOptionsForm::*const kClicks[])() = {
    &TOptionsForm::RadioGroup1Click, &TOptionsForm::RadioGroup2Click,
    &TOptionsForm::RadioGroup3Click, &TOptionsForm::RadioGroup4Click,
    &TOptionsForm::RadioGroup5Click, &TOptionsForm::RadioGroup6Click,
    &TOptionsForm::RadioGroup7Click, &TOptionsForm::RadioGroup8Click,
    &TOptionsForm::RadioGroup9Click,
};

void (TOptionsForm::*const kCloseClicks[])() = {
    &TOptionsForm::options1Click, &TOptionsForm::options2Click, &TOptionsForm::options3Click};

}  // namespace

OptionsWindow::OptionsWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("OptionsForm");
    setFixedSize(kWidth, kHeight);

    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName("PageControl1");
    PageControl1_->setGeometry(0, 0, kWidth, kHeight);
    // The three tabs side by side within the window's width, without scroll arrows.
    PageControl1_->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
    PageControl1_->setUsesScrollButtons(false);

    std::array<QVBoxLayout*, kOptionPageCount> pages{};
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto* page = new QWidget(PageControl1_);
        page->setObjectName(QString("TabSheet%1").arg(i + 1));
        pages[i] = new QVBoxLayout(page);
        pages[i]->setContentsMargins(6, 6, 6, 8);
        pages[i]->setSpacing(6);
        PageControl1_->addTab(page, QString::fromUtf8(kOptionPageCaptions[i]));
    }
    // All page layouts must exist by now: each group is appended to the page its design names, so
    // table order is the order from top to bottom.
    for (const OptionGroupDesign& design : OptionGroupDesigns()) {
        const auto page = static_cast<std::size_t>(design.page);
        QWidget* sheet = PageControl1_->widget(design.page);
        pages[page]->addWidget(CreateGroup(sheet, design.group));
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Coming after the groups, the stretch takes the spare height and keeps the button at the
        // foot of the page.
        pages[i]->addStretch(1);
        auto* button = new QPushButton(QString::fromUtf8(kOptionCloseButtons[i].caption),
                                       PageControl1_->widget(static_cast<int>(i)));
        button->setObjectName(kOptionCloseButtons[i].name);
        button->setFixedSize(75, 25);
        pages[i]->addWidget(button, 0, Qt::AlignHCenter);
        // presenter_ is still null here, so its address is handed over for Attach to fill in
        // later.
        connect(button, &QPushButton::clicked, this, ForwardTo(&presenter_, kCloseClicks[i]));
    }
    // Selected before the connection is made, so the opening page does not run PageControl1Change.
    PageControl1_->setCurrentIndex(kOptionFirstPage);
    connect(PageControl1_, &QTabWidget::currentChanged, this,
            ForwardTo(&presenter_, &TOptionsForm::PageControl1Change));
}

QGroupBox* OptionsWindow::CreateGroup(QWidget* page, OptionGroup group) {
    const OptionGroupDesign& design = DesignOf(group);
    auto* box = new QGroupBox(QString::fromUtf8(design.caption), page);
    box->setObjectName(design.name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 4, 4, 4);
    column->setSpacing(2);
    auto* buttons = new QButtonGroup(box);
    buttons->setObjectName(QString(design.name) + "Buttons");
    // Room for a caption beside its tick mark, inside the page's and the
    // group's frames and margins.
    const int room = kWidth - 52 - style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) -
                     style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    for (std::size_t i = 0; i < design.items.size(); ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(design.items[i]), box);
        item->setObjectName(QString("%1Item%2").arg(design.name).arg(i));
        // Measured as drawn; room is 231 - 52 = 179 pixels less the style's tick mark and gap.
        ShrinkFontToFit(*item, Drawn(design.items[i]), room);
        // The id is the row, from 0, so checkedId() serves as the item index, with -1 for no
        // selection.
        buttons->addButton(item, static_cast<int>(i));
        column->addWidget(item);
    }
    groups_[Slot(group)] = buttons;
    // Only a newly selected item runs the group's click; picking the selected
    // one changes nothing.
    connect(buttons, &QButtonGroup::idToggled, this, [this, group](int, bool checked) {
        // A change toggles two buttons, the old one off and the new one on; this test runs the
        // handler once.
        if (checked) RunClick(group);
    });
    return box;
}

void OptionsWindow::RunClick(OptionGroup group) {
    if (presenter_) (presenter_->*kClicks[Slot(group)])();
}

QButtonGroup* OptionsWindow::buttons(OptionGroup group) const {
    return groups_[Slot(group)];
}

int OptionsWindow::ItemIndex(OptionGroup group) const {
    return groups_[Slot(group)]->checkedId();
}

void OptionsWindow::SetItemIndex(OptionGroup group, int index) {
    QButtonGroup* buttons = groups_[Slot(group)];
    // Keeps idToggled quiet, so that a value set by the program does not come back as a click.
    const QSignalBlocker block(buttons);
    // An index with no button, such as -1, clears the selection instead.
    if (QAbstractButton* item = buttons->button(index)) {
        item->setChecked(true);
    } else if (QAbstractButton* checked = buttons->checkedButton()) {
        // An exclusive group never lets its last item go by itself.
        buttons->setExclusive(false);
        checked->setChecked(false);
        buttons->setExclusive(true);
    }
}

int OptionsWindow::ActivePage() const {
    return PageControl1_->currentIndex();
}

void OptionsWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromUtf8(caption));
}

void OptionsWindow::Show() {
    show();
    raise();
    activateWindow();
}

bool OptionsWindow::Close() {
    // close() passes through closeEvent, so the result is false when FormClose refuses.
    return close();
}

void OptionsWindow::MakeTopmost() {
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Unlike setWindowFlags, this does not hide the window; it changes only Qt's record, so
        // the native window, if created yet, is told separately.
        overrideWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
        if (QWindow* native = windowHandle()) native->setFlags(windowFlags());
    }
    if (isVisible()) raise();
}

void OptionsWindow::closeEvent(QCloseEvent* event) {
    if (!presenter_ || presenter_->FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace tw::gui
