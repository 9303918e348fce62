/*
 * Shows the file selection window with Qt widgets and passes its events to a Topenform presenter,
 * which works the window through the view methods. The constructor builds the children at fixed
 * places and connects them last; events that come before a presenter is attached do not reach one.
 * The methods that fill the combo boxes, the folder tree and the file list block signals, so the
 * program's own changes do not come back as user actions. The three lists sit in clipping panels
 * and are slid sideways by separate scroll bars. Large changes to the selected list go through
 * Rebuild, which keeps highlights and focus.
 */
#include "gui/file_selection_widget.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "gui/editor_bytes.h"
#include "gui/font_fitting.h"
#include "gui/presenter_forwarding.h"
#include "gui/screen_placement.h"
#include "processing/file_selection_window.h"
#include "processing/paths_to_add.h"

namespace tw::gui {
namespace {

using desktop::FileSelectionMenuItem;
using desktop::SlidingList;

constexpr int kMenuItemRole = Qt::UserRole;
// Under this role each tree item keeps its index into the rows given to SetDirectoryRows, because
// a tree's own row numbers count only within one parent.
constexpr int kDirectoryRowRole = Qt::UserRole;
// A title's menu opens this far below its label's top, from the window's outer corner.
constexpr int kMenuDrop = 40;

// The selected list reports every mouse press after the list has moved its
// focus to the pressed row, so the handler sees the row just clicked.
class PressReportingList : public QListWidget {
  public:
    using QListWidget::QListWidget;
    // May be left empty; the press is then handled as in a plain list.
    std::function<void(Qt::MouseButton)> pressed;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        QListWidget::mousePressEvent(event);
        if (pressed) pressed(event->button());
    }
};

// A label acting as a menu title, its first letter underlined as the access key.
QLabel* TitleLabel(const char* name, const QString& caption, const QRect& place, QWidget* parent) {
    // The caption becomes part of a rich text, so it must not hold characters that read as markup.
    // "File" shows as an underlined F followed by "ile".
    auto* label = new QLabel("<u>" + caption.left(1) + "</u>" + caption.mid(1), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setGeometry(place);
    // Without this the label would not paint the Window colour that SetMenuTitleHighlighted gives
    // it.
    label->setAutoFillBackground(true);
    label->setCursor(Qt::PointingHandCursor);
    // The plain caption is what gets measured, since the label's own text also holds the underline
    // tags.
    ShrinkFontToFit(*label, caption, place.width() - 2);
    return label;
}

// Qt draws a child only within its parent, so a list that is wider than this panel, or moved left
// in it, is cut off at the panel's edges. SlideList depends on that.
QFrame* ClippingPanel(const char* name, const QRect& place, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setGeometry(place);
    return panel;
}

QLabel* Heading(const char* name, const char* text, const QRect& place, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(name);
    heading->setGeometry(place);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return heading;
}

QPushButton* Button(const char* name, const char* text, const QRect& place, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would click one
    // of them. With this off, and no default button set in this window, Enter stays free for the
    // file list.
    button->setAutoDefault(false);
    return button;
}

QScrollBar* SlideBar(const char* name, int maximum, const QRect& place, QWidget* parent) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setGeometry(place);
    // The value is a distance in pixels that SlideList moves the list to the left: an arrow moves
    // it by 20, a click beside the handle by 200.
    bar->setRange(0, maximum);
    bar->setSingleStep(20);
    bar->setPageStep(200);
    return bar;
}

// Takes the common base class so that the folder tree and both lists can share it. The uniform row
// size at the end reaches only the two lists, as a QTreeWidget is no QListView.
void PrepareList(QAbstractItemView* list, const char* name, const char* hint) {
    list->setObjectName(name);
    list->setToolTip(hint);
    // The window's own scroll bars below the lists slide them sideways, so long
    // names are clipped, not shortened with "...".
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideNone);
    // Every row is one line of text: rows need not be measured one by one,
    // which for a folder of thousands of files is most of the work.
    if (auto* rows = qobject_cast<QListView*>(list)) rows->setUniformItemSizes(true);
}

// The local files and folders a drag carries, read from the address list's
// own bytes: QUrl would turn a name that is not UTF-8 into another one.
std::vector<std::string> DraggedPaths(const QMimeData* data) {
    if (!data) return {};
    // A drag without an address list gives an empty array here, and so an empty text to parse.
    const QByteArray list = data->data("text/uri-list");
    return LocalPathsFromUriList(
        std::string_view(list.constData(), static_cast<std::size_t>(list.size())));
}

// The window only notes where the files are; it never takes them. A drop
// answered as a move would let the file manager delete the originals, so the
// answer is a copy (or a link), and a drag that offers neither is refused.
bool TakeAsCopyOrLink(QDropEvent* event) {
    // Copy wins when both are offered. The enter, move and drop events each carry an answer of
    // their own, which is why all three handlers call this.
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
    } else if (offered & Qt::LinkAction) {
        event->setDropAction(Qt::LinkAction);
    } else {
        event->ignore();
        return false;
    }
    // accept() keeps the action set above; acceptProposedAction() would put back the one the
    // source proposed, which may be a move.
    event->accept();
    return true;
}

QAction* MenuItem(QMenu* menu, FileSelectionMenuItem item, const char* name, const char* caption,
                  const char* hint) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    // The choice travels as a number in the action's data, and PopupMenu turns it back into the
    // enum value. The actions therefore need no connections of their own in ConnectEvents.
    action->setData(static_cast<int>(item));
    return action;
}

}  // namespace

FileSelectionWidget::FileSelectionWidget(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("openform");
    setWindowTitle("Select files for processing.");
    setFixedSize(591, 393);
    setAcceptDrops(true);
    CreateTopRow();
    CreateLists();
    CreateButtons();
    CreateScrollBars();
    CreateStatusBar();
    CreateMenus();
    // Has to come last, since it connects children that the calls above create.
    ConnectEvents();
}

void FileSelectionWidget::CreateTopRow() {
    // The access letter is drawn underlined by hand: the keys themselves belong
    // to Button1 and Button2, and a label buddy would make them ambiguous.
    filelabel_ = TitleLabel("filelabel", "File", QRect(2, 2, 21, 19), this);
    selectedlabel_ =
        TitleLabel("selectedlabel", "Selected File Management", QRect(40, 1, 126, 18), this);
    // With this policy a right click on the title arrives as the customContextMenuRequested signal
    // that ConnectEvents picks up.
    selectedlabel_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Gives both titles their unhighlighted colours from the start, so the two labels must exist
    // by now.
    SetMenuTitleHighlighted(desktop::MenuTitle::filelabel, false);
    SetMenuTitleHighlighted(desktop::MenuTitle::selectedlabel, false);

    // Never seen (they sit below the client area); their Alt+F and Alt+S open
    // the two menus.
    Button1_ = Button("Button1", "&f", QRect(13, 405, 27, 22), this);
    Button2_ = Button("Button2", "&s", QRect(77, 412, 34, 21), this);
    // Kept out of the Tab order as well, or the focus would move to a button that cannot be seen.
    Button1_->setFocusPolicy(Qt::NoFocus);
    Button2_->setFocusPolicy(Qt::NoFocus);

    DriveComboBox1_ = new QComboBox(this);
    DriveComboBox1_->setObjectName("DriveComboBox1");
    DriveComboBox1_->setGeometry(1, 19, 236, 22);
    DriveComboBox1_->setToolTip("Click on the arrow to show list of drives. ");

    // Its hint ("Change the file patterns displayed in the file list") is
    // switched off on the form.
    patternlist_ = new QComboBox(this);
    patternlist_->setObjectName("patternlist");
    patternlist_->setGeometry(238, 19, 57, 21);
    patternlist_->setMaxVisibleItems(25);

    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    acceptbuttn_ = Button("acceptbuttn", "&OK", QRect(296, 0, 145, 41), this);
    acceptbuttn_->setFont(large);
    acceptbuttn_->setToolTip(
        "When satisfied with the files selected in the list below, click this button");
    cancelbuttn_ = Button("cancelbuttn", "&Cancel", QRect(444, 0, 145, 41), this);
    cancelbuttn_->setFont(large);
    cancelbuttn_->setToolTip("Undo changes to the selected files list and close this form");
}

void FileSelectionWidget::CreateLists() {
    dirpanel_ = ClippingPanel("dirpanel", QRect(0, 44, 145, 312), this);
    DirectoryListBox1_ = new QTreeWidget(dirpanel_);
    PrepareList(DirectoryListBox1_, "DirectoryListBox1", "Double click to select directory.");
    DirectoryListBox1_->setGeometry(1, 1, 143, 310);
    DirectoryListBox1_->setHeaderHidden(true);
    DirectoryListBox1_->setRootIsDecorated(false);
    DirectoryListBox1_->setItemsExpandable(false);
    DirectoryListBox1_->setIndentation(10);
    // Every folder on the way is always open: no expand arrows.
    DirectoryListBox1_->setStyleSheet("QTreeView::branch { image: none; border-image: none; }");
    // The column grows to its longest row, so a long folder name runs on past the panel's edge,
    // where sliding the tree can bring it into view.
    DirectoryListBox1_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    Panel2_ = Heading("Panel2", "Available Files", QRect(147, 44, 149, 17), this);
    filepanel_ = ClippingPanel("filepanel", QRect(147, 64, 149, 292), this);
    FileListBox1_ = new QListWidget(filepanel_);
    PrepareList(FileListBox1_, "FileListBox1",
                "Double-click filenames, or highlight them and press enter to select them.");
    FileListBox1_->setGeometry(0, 0, 149, 292);
    FileListBox1_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    Panel1_ = Heading("Panel1", "Selected Files List", QRect(360, 44, 229, 17), this);
    selectedpanel_ = ClippingPanel("selectedpanel", QRect(360, 64, 229, 292), this);
    auto* selected = new PressReportingList(selectedpanel_);
    selected->pressed = [this](Qt::MouseButton button) {
        if (!presenter_) return;
        // Whatever is neither the left nor the right button, such as a mouse's back button, is
        // reported as Middle.
        const auto which = button == Qt::LeftButton    ? desktop::MouseButton::Left
                           : button == Qt::RightButton ? desktop::MouseButton::Right
                                                       : desktop::MouseButton::Middle;
        presenter_->selectedlistMouseDown(which);
    };
    selectedlist_ = selected;
    PrepareList(selectedlist_, "selectedlist", "Files contained here are ready for processing.");
    selectedlist_->setGeometry(0, 0, 229, 292);
    selectedlist_->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void FileSelectionWidget::CreateButtons() {
    addbuttn_ = Button("addbuttn", "Add ->", QRect(296, 120, 65, 25), this);
    removebuton_ = Button("removebuton", "<- Remove", QRect(296, 152, 65, 25), this);
    Button3_ = Button("Button3", "Add All", QRect(296, 232, 65, 25), this);
    Button6_ = Button("Button6", "Remove All", QRect(296, 264, 65, 25), this);
}

void FileSelectionWidget::CreateScrollBars() {
    dirscroll_ = SlideBar("dirscroll", 2000, QRect(0, 356, 145, 16), this);
    filescroll_ = SlideBar("filescroll", 2000, QRect(148, 356, 148, 16), this);
    selectedscroll_ = SlideBar("selectedscroll", 5000, QRect(360, 356, 229, 16), this);
}

void FileSelectionWidget::CreateStatusBar() {
    openstatusbar_ = new QWidget(this);
    openstatusbar_->setObjectName("openstatusbar");
    openstatusbar_->setGeometry(0, 373, 591, 20);
    // The loop takes one width for each entry of statusPanels_, so a further panel needs a further
    // width here. The panels start at 0, 190 and 350 and end at 550, which leaves the last 41
    // pixels of the 591 wide bar empty.
    const int widths[] = {190, 160, 200};
    int left = 0;
    for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
        auto* panel = new QLabel(openstatusbar_);
        panel->setObjectName(QString("openstatuspanel%1").arg(i + 1));
        panel->setGeometry(left, 0, widths[i], 20);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusPanels_[i] = panel;
        left += widths[i];
    }
}

void FileSelectionWidget::CreateMenus() {
    FilePopupMenu_ = new QMenu(this);
    FilePopupMenu_->setObjectName("FilePopupMenu");
    // A QMenu shows the tool tips of its actions only when asked to.
    FilePopupMenu_->setToolTipsVisible(true);
    MenuItem(FilePopupMenu_, FileSelectionMenuItem::fpopupAccept, "fpopupAccept",
             "&Accept Files and Close", "Open the selected files for processing");
    MenuItem(FilePopupMenu_, FileSelectionMenuItem::Cancel1, "Cancel1", "&Cancel",
             "Disregard changes to the selected files list");

    selectedPopup_ = new QMenu(this);
    selectedPopup_->setObjectName("selectedPopup");
    selectedPopup_->setToolTipsVisible(true);
    MenuItem(selectedPopup_, FileSelectionMenuItem::spopupclearlist, "spopupclearlist",
             "&Clear List", "Removes all entries from selected files list");
    MenuItem(selectedPopup_, FileSelectionMenuItem::spopupclearselected, "spopupclearselected",
             "Clear &Highlighted", "Removes highlighted entries from selected files list");
    MenuItem(selectedPopup_, FileSelectionMenuItem::selectedmnuclearnon, "selectedmnuclearnon",
             "Clear &Non-Highlighted", "Removes non-highlighted entries from selected files list");
    MenuItem(selectedPopup_, FileSelectionMenuItem::selmnufindencrypted, "selmnufindencrypted",
             "&Find and highlight encrypted files",
             "Will find all encrypted files in the selected files list");
    MenuItem(selectedPopup_, FileSelectionMenuItem::selmnudehighlight, "selmnudehighlight",
             "&Dehighlight All", "Dehighlights all highlighted entries in the selected files list");
}

void FileSelectionWidget::ConnectEvents() {
    // Each signal reaches the presenter only once one is attached.
    auto forward = [this](void (Topenform::*handler)()) { return ForwardTo(&presenter_, handler); };
    connect(acceptbuttn_, &QPushButton::clicked, this, forward(&Topenform::acceptbuttnClick));
    connect(cancelbuttn_, &QPushButton::clicked, this, forward(&Topenform::cancelbuttnClick));
    connect(addbuttn_, &QPushButton::clicked, this, forward(&Topenform::addbuttnClick));
    // Remove, and Remove All below, go to the handlers that bear the names of the menu's Clear
    // Highlighted and Clear List items, so button and menu need no separate code for the same job.
    connect(removebuton_, &QPushButton::clicked, this,
            forward(&Topenform::spopupclearselectedClick));
    connect(Button3_, &QPushButton::clicked, this, forward(&Topenform::Button3Click));
    connect(Button6_, &QPushButton::clicked, this, forward(&Topenform::spopupclearlistClick));
    connect(Button1_, &QPushButton::clicked, this, forward(&Topenform::Button1Click));
    connect(Button2_, &QPushButton::clicked, this, forward(&Topenform::Button2Click));
    // The bars do not move a list by themselves: the presenter is told of the new value, and the
    // list moves when SlideList is called.
    connect(dirscroll_, &QScrollBar::valueChanged, this, forward(&Topenform::dirscrollChange));
    connect(filescroll_, &QScrollBar::valueChanged, this, forward(&Topenform::filescrollChange));
    connect(selectedscroll_, &QScrollBar::valueChanged, this,
            forward(&Topenform::selectedscrollChange));
    // activated comes when the user picks an entry, even the one already shown, and not when
    // SetDriveIndex changes it. The same holds for patternlist_ and SetPatternIndex.
    connect(DriveComboBox1_, &QComboBox::activated, this,
            forward(&Topenform::DriveComboBox1Change));
    connect(patternlist_, &QComboBox::activated, this, forward(&Topenform::patternlistClick));
    // Queued: the handler may re-read the list, which must not happen inside the
    // list's own mouse handling.
    connect(FileListBox1_, &QListWidget::currentRowChanged, this,
            forward(&Topenform::FileListBox1Change), Qt::QueuedConnection);
    connect(FileListBox1_, &QListWidget::itemDoubleClicked, this,
            forward(&Topenform::FileListBox1DblClick));
    // A tree item is activated by a double click or Enter, or by a single click where the desktop
    // is set that way.
    connect(DirectoryListBox1_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (presenter_ && item) {
            presenter_->DirectoryListBox1Open(item->data(0, kDirectoryRowRole).toInt());
        }
    });
    connect(selectedlabel_, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!presenter_) return;
        // The signal gives a place within the label, while PopupMenu opens its menu at a place on
        // the screen.
        const QPoint screen = selectedlabel_->mapToGlobal(at);
        presenter_->selectedlabelContextPopup({screen.x(), screen.y()});
    });
    // A QLabel has no clicked signal, and Enter has to be caught before the list handles it, so
    // these three pass their events through eventFilter first.
    filelabel_->installEventFilter(this);
    selectedlabel_->installEventFilter(this);
    FileListBox1_->installEventFilter(this);
}

bool FileSelectionWidget::eventFilter(QObject* watched, QEvent* event) {
    if (!presenter_) return QDialog::eventFilter(watched, event);
    // Left presses only: a right press on selectedlabel_ has to go on, so that it can become the
    // context menu request.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == filelabel_) {
            presenter_->filelabelClick();
            return true;
        }
        if (watched == selectedlabel_) {
            presenter_->selectedlabelClick();
            return true;
        }
    }
    if (watched == FileListBox1_ && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The handler's answer decides what becomes of the key: true ends it here, false lets
            // the list handle it as usual. The keypad's Enter counts the same as Return.
            return presenter_->FileListBox1KeyPress('\r');
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FileSelectionWidget::keyPressEvent(QKeyEvent* event) {
    // Escape does not close this window: closing keeps the changes and Cancel
    // undoes them, and a stray key should do neither.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FileSelectionWidget::dragEnterEvent(QDragEnterEvent* event) {
    // The presenter judges the paths once, as the drag enters, and dragTaken_ keeps the answer for
    // the moves and the drop. It is asked before TakeAsCopyOrLink, so the event is not accepted
    // for paths it refuses.
    dragTaken_ = presenter_ && presenter_->FormDragOver(DraggedPaths(event->mimeData())) &&
                 TakeAsCopyOrLink(event);
    if (!dragTaken_) event->ignore();
}

void FileSelectionWidget::dragMoveEvent(QDragMoveEvent* event) {
    // Each move needs an answer again, but the paths are not parsed again for it.
    if (!dragTaken_ || !TakeAsCopyOrLink(event)) event->ignore();
}

void FileSelectionWidget::dropEvent(QDropEvent* event) {
    if (!dragTaken_ || !TakeAsCopyOrLink(event)) {
        event->ignore();
        return;
    }
    // The answer holds for one drag only; the next one is judged when it enters.
    dragTaken_ = false;
    // Handled once the drop is over: a message box shown from inside the drop
    // would hold the file manager until it is answered.
    QTimer::singleShot(0, this, [this, paths = DraggedPaths(event->mimeData())] {
        // The paths were copied when the timer was set, while the drop's data still existed. The
        // presenter is checked again here because this runs later, from the event loop.
        if (presenter_) presenter_->FormDragDrop(paths);
    });
}

// --- desktop::FileSelectionView -------------------------------------------------

void FileSelectionWidget::SetDriveItems(const std::vector<std::string>& items) {
    const QSignalBlocker block(DriveComboBox1_);
    DriveComboBox1_->clear();
    const QIcon drive = style()->standardIcon(QStyle::SP_DriveHDIcon);
    // The first entry added to an empty combo box becomes the current one, so a caller that wants
    // another has to call SetDriveIndex after the filling.
    for (const auto& item : items) DriveComboBox1_->addItem(drive, ProgramText(item));
}

int FileSelectionWidget::DriveIndex() const {
    return DriveComboBox1_->currentIndex();
}

void FileSelectionWidget::SetDriveIndex(int row) {
    const QSignalBlocker block(DriveComboBox1_);
    DriveComboBox1_->setCurrentIndex(row);
}

void FileSelectionWidget::SetDirectoryRows(const std::vector<desktop::DirectoryRow>& rows,
                                           int current) {
    const QSignalBlocker block(DirectoryListBox1_);
    DirectoryListBox1_->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    std::vector<QTreeWidgetItem*> lastAtLevel;  // each folder hangs under the last one a level up
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto& entry = rows[row];
        // A negative level counts as the top level, since the value is used as an index below.
        const auto level = static_cast<std::size_t>(std::max(0, entry.level));
        // For the levels 0, 1, 2, 2 the fourth row finds the second row in lastAtLevel[1] and
        // becomes a sibling of the third. A row with no folder one level up, such as a 2 straight
        // after a first 0, becomes a top-level item.
        QTreeWidgetItem* parent =
            level > 0 && level - 1 < lastAtLevel.size() ? lastAtLevel[level - 1] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DirectoryListBox1_);
        item->setText(0, ProgramText(entry.name));
        item->setIcon(0, entry.open ? open : closed);
        item->setData(0, kDirectoryRowRole, static_cast<int>(row));
        // Levels that were jumped over are filled with null, which the lookup above takes as
        // having no parent.
        if (lastAtLevel.size() <= level) lastAtLevel.resize(level + 1, nullptr);
        lastAtLevel[level] = item;
        // A current of -1 matches no row, and then no folder is made current here.
        if (static_cast<int>(row) == current) DirectoryListBox1_->setCurrentItem(item);
    }
    DirectoryListBox1_->expandAll();
    // Done once all the rows are in and open, so that the place scrolled to is the final one.
    if (auto* item = DirectoryListBox1_->currentItem()) DirectoryListBox1_->scrollToItem(item);
}

void FileSelectionWidget::SetFileItems(const std::vector<std::string>& names) {
    // Clearing and filling can change the current row. Without the block that would queue
    // FileListBox1Change, whose handler may read the list again and so set itself off once more.
    const QSignalBlocker block(FileListBox1_);
    FileListBox1_->clear();
    for (const auto& name : names) FileListBox1_->addItem(ProgramText(name));
}

bool FileSelectionWidget::IsFileHighlighted(int row) const {
    // item() gives null for a row outside the list, which counts as not highlighted.
    const auto* item = FileListBox1_->item(row);
    return item && item->isSelected();
}

int FileSelectionWidget::FileFocusIndex() const {
    // The focused row, or -1 when there is none. It is separate from the highlights: a row can
    // have the focus without being highlighted.
    return FileListBox1_->currentRow();
}

void FileSelectionWidget::SetPatternItems(const std::vector<std::string>& patterns) {
    const QSignalBlocker block(patternlist_);
    patternlist_->clear();
    for (const auto& pattern : patterns) patternlist_->addItem(ProgramText(pattern));
}

int FileSelectionWidget::PatternIndex() const {
    return patternlist_->currentIndex();
}

void FileSelectionWidget::SetPatternIndex(int row) {
    const QSignalBlocker block(patternlist_);
    patternlist_->setCurrentIndex(row);
}

void FileSelectionWidget::SetSelectedItems(const std::vector<std::string>& paths) {
    // The highlights and the focus go with the old items. The insert and delete methods below keep
    // them for the rows that stay.
    selectedlist_->clear();
    for (const auto& path : paths) selectedlist_->addItem(ProgramText(path));
}

void FileSelectionWidget::InsertSelectedItem(int row, const std::string& path) {
    selectedlist_->insertItem(row, ProgramText(path));
}

void FileSelectionWidget::DeleteSelectedItem(int row) {
    // takeItem() hands the item over to the caller, so it has to be deleted here. For a row
    // outside the list it gives null, and deleting null does nothing.
    delete selectedlist_->takeItem(row);
}

namespace {

// Below this many rows a change goes row by row; above it the list is built
// anew in one go, which for thousands of rows is what keeps it quick.
constexpr std::size_t kRebuildFrom = 32;

// Fills the list with texts at once and gives back the highlights and the
// focus, given for each row of the new list the row it had before (-1: new).
void Rebuild(QListWidget& list, const QStringList& texts, const std::vector<int>& before) {
    // Highlights and focus are noted by old row number first, because clear() deletes the items
    // that hold them.
    std::vector<char> highlighted(static_cast<std::size_t>(list.count()), 0);
    for (const QListWidgetItem* item : list.selectedItems()) {
        highlighted[static_cast<std::size_t>(list.row(item))] = 1;
    }
    const int focus = list.currentRow();
    const QSignalBlocker block(&list);
    // Holds back the painting until the list is complete, so that the empty list and the missing
    // highlights do not flicker. It must be switched on again at the end, or the list would stay
    // frozen.
    list.setUpdatesEnabled(false);
    list.clear();
    list.addItems(texts);
    QItemSelection selection;
    int newFocus = -1;
    // Say a row was put in at 1 of a list of two, so before is {0, -1, 1}, and old row 1 had
    // highlight and focus: row 1 is skipped as new, and row 2 gets both back.
    for (std::size_t row = 0; row < before.size(); ++row) {
        const int old = before[row];
        if (old < 0) continue;
        if (old == focus) newFocus = static_cast<int>(row);
        if (!highlighted[static_cast<std::size_t>(old)]) continue;
        const QModelIndex index = list.model()->index(static_cast<int>(row), 0);
        selection.select(index, index);
    }
    // setCurrentRow() would highlight the row as well; NoUpdate moves only the focus. When the
    // focused row is gone, newFocus is still -1 and this step is left out.
    if (newFocus >= 0)
        list.selectionModel()->setCurrentIndex(list.model()->index(newFocus, 0),
                                               QItemSelectionModel::NoUpdate);
    // The highlights were gathered first and go in with one call, rather than with one selection
    // change for each row.
    list.selectionModel()->select(selection, QItemSelectionModel::Select);
    list.setUpdatesEnabled(true);
}

}  // namespace

void FileSelectionWidget::InsertSelectedItems(const std::vector<std::size_t>& rows,
                                              const std::vector<std::string>& paths) {
    // rows holds places in the finished list, in ascending order and without repeats, with one
    // path for each. Putting x and y at {1, 3} into a, b gives a, x, b and then a, x, b, y, so the
    // places are right only when the lowest goes in first.
    if (rows.size() < kRebuildFrom) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            InsertSelectedItem(static_cast<int>(rows[k]), paths[k]);
        }
        return;
    }
    const auto total = static_cast<std::size_t>(selectedlist_->count()) + rows.size();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(total));
    std::vector<int> before;
    before.reserve(total);
    std::size_t next = 0;
    int old = 0;
    // Walks the finished list. At the top of each round next + old equals row: each place takes
    // either the next new path or the next old row. That keeps old within the list as long as rows
    // is ascending, free of repeats and below total.
    for (std::size_t row = 0; row < total; ++row) {
        if (next < rows.size() && rows[next] == row) {
            texts.push_back(ProgramText(paths[next++]));
            before.push_back(-1);
        } else {
            // The old text comes from the list as it is shown, so ProgramText converts only the
            // new paths.
            texts.push_back(selectedlist_->item(old)->text());
            before.push_back(old++);
        }
    }
    Rebuild(*selectedlist_, texts, before);
}

void FileSelectionWidget::DeleteSelectedItems(const std::vector<std::size_t>& rows) {
    if (rows.size() < kRebuildFrom) {
        // From the last row to the first, so the numbers still to come stay valid: of {1, 3},
        // removing 1 first would move old row 3 to place 2. The test comes before the decrement,
        // which also covers an empty rows.
        for (std::size_t k = rows.size(); k-- > 0;) DeleteSelectedItem(static_cast<int>(rows[k]));
        return;
    }
    QStringList texts;
    std::vector<int> before;
    std::size_t next = 0;
    // Here rows holds the old row numbers, again ascending, since only rows[next] is compared.
    // Deleted rows are left out of before, and their highlights go with them: taking row 1 from
    // three rows gives {0, 2}.
    for (int row = 0; row < selectedlist_->count(); ++row) {
        if (next < rows.size() && rows[next] == static_cast<std::size_t>(row)) {
            ++next;
            continue;
        }
        texts.push_back(selectedlist_->item(row)->text());
        before.push_back(row);
    }
    Rebuild(*selectedlist_, texts, before);
}

bool FileSelectionWidget::IsSelectedHighlighted(int row) const {
    const auto* item = selectedlist_->item(row);
    return item && item->isSelected();
}

void FileSelectionWidget::SetSelectedHighlighted(int row, bool highlighted) {
    // A row outside the list is passed over without a word.
    if (auto* item = selectedlist_->item(row)) item->setSelected(highlighted);
}

int FileSelectionWidget::SelectedFocusIndex() const {
    return selectedlist_->currentRow();
}

// This and ScrollBar() pair each list with the bar that slides it. SlideList uses both results
// without a null check, so a new SlidingList value needs a case in each.
QWidget* FileSelectionWidget::ListWidget(SlidingList list) const {
    switch (list) {
        case SlidingList::DirectoryListBox1:
            return DirectoryListBox1_;
        case SlidingList::FileListBox1:
            return FileListBox1_;
        case SlidingList::selectedlist:
            return selectedlist_;
    }
    return nullptr;
}

QScrollBar* FileSelectionWidget::ScrollBar(SlidingList list) const {
    switch (list) {
        case SlidingList::DirectoryListBox1:
            return dirscroll_;
        case SlidingList::FileListBox1:
            return filescroll_;
        case SlidingList::selectedlist:
            return selectedscroll_;
    }
    return nullptr;
}

void FileSelectionWidget::SlideList(SlidingList list) {
    const int p = ScrollBar(list)->value();
    QWidget* widget = ListWidget(list);
    // The list is widened by as much as it moves left, so its right edge stays on the panel's.
    // With filescroll_ at 200 the 149 wide panel holds a list at x -200 that is 349 wide, and -200
    // + 349 is 149 again.
    widget->setGeometry(-p, widget->y(), widget->parentWidget()->width() + p, widget->height());
}

void FileSelectionWidget::SetStatusPanel(int index, const std::string& text) {
    // An index outside the panels is ignored rather than used on the array.
    if (index < 0 || index >= static_cast<int>(statusPanels_.size())) return;
    SetFittingText(*statusPanels_[static_cast<std::size_t>(index)], ProgramText(text));
}

QLabel* FileSelectionWidget::MenuTitleLabel(desktop::MenuTitle title) const {
    return title == desktop::MenuTitle::filelabel ? filelabel_ : selectedlabel_;
}

void FileSelectionWidget::SetMenuTitleHighlighted(desktop::MenuTitle title, bool highlighted) {
    QLabel* label = MenuTitleLabel(title);
    // Taken from the window rather than the label, whose own palette still holds the colours of
    // the last call.
    const QPalette& colours = palette();
    QPalette p = label->palette();
    p.setColor(QPalette::Window,
               colours.color(highlighted ? QPalette::Highlight : QPalette::Button));
    p.setColor(QPalette::WindowText,
               colours.color(highlighted ? QPalette::HighlightedText : QPalette::ButtonText));
    label->setPalette(p);
    // Paints at once instead of waiting for the event loop, so the title has changed before the
    // caller goes on.
    label->repaint();
}

QMenu* FileSelectionWidget::menu(desktop::FileSelectionMenu which) const {
    return which == desktop::FileSelectionMenu::FilePopupMenu ? FilePopupMenu_ : selectedPopup_;
}

std::optional<FileSelectionMenuItem> FileSelectionWidget::PopupMenu(
    desktop::FileSelectionMenu which, desktop::MenuTitle below) {
    // The corner is that of the frame, title bar included, while the label's place counts from the
    // client area. With the window at 100, 100 the menu under selectedlabel_, which sits at 40, 1,
    // opens at 140, 141.
    const QPoint at =
        frameGeometry().topLeft() + MenuTitleLabel(below)->pos() + QPoint(0, kMenuDrop);
    return PopupMenu(which, desktop::ScreenPoint{at.x(), at.y()});
}

std::optional<FileSelectionMenuItem> FileSelectionWidget::PopupMenu(
    desktop::FileSelectionMenu which, desktop::ScreenPoint at) {
    // exec() blocks until the menu closes and gives null when it is dismissed without a choice,
    // which the caller sees as nullopt.
    const QAction* chosen = menu(which)->exec(QPoint(at.x, at.y));
    if (!chosen) return std::nullopt;
    return static_cast<FileSelectionMenuItem>(chosen->data().toInt());
}

void FileSelectionWidget::ExecModal() {
    CentreOnScreen(*this);
    exec();
}

void FileSelectionWidget::CloseModal() {
    // Ends the exec() in ExecModal. The code is the same whatever the user chose, and ExecModal
    // drops it, so it tells the caller nothing about the outcome.
    done(QDialog::Accepted);
}

}  // namespace tw::gui
