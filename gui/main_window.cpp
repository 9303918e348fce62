#include "gui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <variant>

#include "gui/editor_bytes.h"
#include "gui/font_fitting.h"
#include "gui/plain_text_editor.h"
#include "gui/presenter_forwarding.h"
#include "gui/qt_editor.h"
#include "gui/screen_placement.h"
#include "gui/speed_bar_icons.h"
#include "gui/up_down.h"
#include "ui/main_form.h"

namespace tw::gui {

namespace {

constexpr int kSpeedBarHeight = 32;
constexpr int kStatusBarHeight = 20;
constexpr int kPanelWidths[3] = {180, 175, 200};

// A control's whole hint is kept as the "hint" property; the tooltip shows the
// part before the "|", the short hint.
void SetHint(QWidget* widget, const char* hint) {
    widget->setProperty("hint", QString::fromUtf8(hint));
    widget->setToolTip(QString::fromUtf8(hint).section('|', 0, 0));
}

// The speed bar: a plain panel whose top edge carries a thin sunken line.
class SpeedBarPanel : public QWidget {
  public:
    explicit SpeedBarPanel(QWidget* parent) : QWidget(parent) {
        bevel = new QFrame(this);
        bevel->setObjectName("Bevel1");
        bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    }
    QFrame* bevel;

  protected:
    void resizeEvent(QResizeEvent*) override { bevel->setGeometry(0, 0, width(), 2); }
};

QToolButton* PictureButton(QWidget* bar, const char* name, const QIcon& icon, QRect place,
                           const char* hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);
    SetHint(button, hint);
    return button;
}

QPushButton* CaptionButton(QWidget* bar, const char* name, const char* caption, QRect place,
                           const char* hint) {
    auto* button = new QPushButton(caption, bar);
    button->setObjectName(name);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    button->setGeometry(place);
    button->setFocusPolicy(Qt::NoFocus);
    SetHint(button, hint);
    return button;
}

// ---- the command table ----------------------------------------------------

// The menus of the menu bar, in their order, and the speed bar.
enum class Place : std::size_t {
    FileMenu,
    EditMenu,
    EncryptMenu,
    DecryptMenu,
    MacMenu,
    HelpMenu,
    OnSpeedBar
};

struct MenuTitle {
    const char* name;
    const char* title;
    const char* hint;  // null: none
};
constexpr MenuTitle kMenuTitles[] = {
    {"FileMenu", "&File", "File Operations"},
    {"EditMenu", "E&dit", nullptr},
    {"EncryptMenu", "&Encrypt", nullptr},
    {"DecryptMenu", "&Decrypt", nullptr},
    {"MacMenu", "&MAC", nullptr},
    {"HelpMenu", "&Help", nullptr},
};

// What a command runs: a handler of the main window's presenter, or a command
// that another window's presenter carries out.
using PresenterHandler = void (Tmainform::*)();
enum class SettingsCommand : std::size_t { Preferences, ChangeAdministratorPassword, About };
using Handler = std::variant<std::monostate, PresenterHandler, SettingsCommand>;

// One menu item or speed-bar button: the window builds, connects and enables
// its controls from these rows and from nothing else.
struct CommandRow {
    Place place;
    const char* name;     // the object name; null: a separator between menu items
    const char* caption;  // a menu item's caption, a text button's bold caption
    const char* hint;     // the whole hint; null: none
    Handler handler;
    bool enabled;        // at start
    QRect geometry;      // on the speed bar
    QIcon (*picture)();  // a picture button's picture
};

constexpr bool kDisabled = false;

constexpr CommandRow Picture(const char* name, QIcon (*picture)(), QRect place, const char* hint,
                             Handler handler, bool enabled = true) {
    return {Place::OnSpeedBar, name, nullptr, hint, handler, enabled, place, picture};
}
constexpr CommandRow Captioned(const char* name, const char* caption, QRect place, const char* hint,
                               Handler handler) {
    return {Place::OnSpeedBar, name, caption, hint, handler, true, place, nullptr};
}
constexpr CommandRow Item(Place menu, const char* name, const char* caption, const char* hint,
                          Handler handler, bool enabled = true) {
    return {menu, name, caption, hint, handler, enabled, {}, nullptr};
}
constexpr CommandRow Separator(Place menu) {
    return {menu, nullptr, nullptr, nullptr, {}, true, {}, nullptr};
}

// The presenter whose handlers the rows name.
using Form = Tmainform;
using enum Place;
constexpr CommandRow kCommands[] = {
    // The speed bar's buttons, left to right; FontName, FontSize with UpDown1,
    // and editscroll stand between and after them.
    Picture("OpenButton", OpenIcon, {8, 5, 25, 25}, "Open|", &Form::FileOpen),
    Picture("SaveButton", SaveIcon, {33, 5, 25, 25}, "Save|", &Form::FileSave),
    Picture("PrintButton", PrintIcon, {58, 5, 25, 25}, "Print|", &Form::FilePrint),
    Picture("UndoButton", UndoIcon, {89, 5, 25, 25}, "Undo|", &Form::EditUndo, kDisabled),
    Picture("CutButton", CutIcon, {114, 5, 25, 25}, "Cut|", &Form::EditCut),
    Picture("CopyButton", CopyIcon, {139, 5, 25, 25}, "Copy|", &Form::EditCopy),
    Picture("PasteButton", PasteIcon, {164, 5, 25, 25}, "Paste|", &Form::EditPaste),
    Captioned("encryptbuttn", "Encrypt", {373, 5, 54, 25}, "Encrypt file(s)|",
              &Form::encryptbuttnClick),
    Captioned("decryptbuttn", "Decrypt", {427, 5, 53, 25}, "Decrypt file(s)|",
              &Form::decryptbuttnClick),
    Picture("deletebuttn", DestroyIcon, {480, 5, 41, 25}, "Delete file(s)|",
            &Form::deletebuttnClick),

    Item(FileMenu, "FileNewItem", "&New", "Create a new file", &Form::FileNew),
    Item(FileMenu, "FileOpenItem", "&Open...", "Open an existing file", &Form::FileOpen),
    Item(FileMenu, "FileSaveItem", "&Save", "Save current file", &Form::FileSave),
    Item(FileMenu, "FileSaveAsItem", "Save &As...", "Save current file under a new name",
         &Form::FileSaveAs),
    Item(FileMenu, "filemnudeselect", "&Deselect File", "Remove from processing list",
         &Form::filemnudeselectClick),
    Item(FileMenu, "destroymnu", "Destroy &File(s)", "Secure Delete", &Form::destroymnuClick),
    Item(FileMenu, "eraseclipboard", "&Erase Clipboard", nullptr, &Form::eraseclipboardClick),
    Separator(FileMenu),
    Item(FileMenu, "FilePrintItem", "&Print", "Print current file", &Form::FilePrint),
    Separator(FileMenu),
    Item(FileMenu, "TarnwheelPreferences1", "&Tarnwheel Preferences", "Customize Tarnwheel",
         SettingsCommand::Preferences),
    Item(FileMenu, "ChangeAdministratorPassword1", "&Change Administrator Password",
         "Restrict Program Use", SettingsCommand::ChangeAdministratorPassword),
    Item(FileMenu, "FileExitItem", "E&xit", "Exit this application", &Form::FileExit),

    Item(EditMenu, "EditUndoItem", "&Undo", "Undo the last action", &Form::EditUndo, kDisabled),
    Separator(EditMenu),
    Item(EditMenu, "EditCutItem", "Cu&t", "Delete selected item", &Form::EditCut),
    Item(EditMenu, "EditCopyItem", "&Copy", "Copy selected item to clipboard", &Form::EditCopy),
    Item(EditMenu, "EditPasteItem", "&Paste", "Paste contents of clipboard", &Form::EditPaste),
    Separator(EditMenu),
    Item(EditMenu, "editselectall", "&Select All", "Highlight ALL editor text",
         &Form::editselectallClick),

    Item(EncryptMenu, "dmnuEncryptFiles", "Encrypt &File(s)",
         "Encrypts files with current preferences", &Form::dmnuEncryptFilesClick),
    Item(EncryptMenu, "emnuencryptseltext", "&Encrypt Selected Text",
         "Encrypts highlighted text in the editor", &Form::emnuencryptseltextClick),
    Item(EncryptMenu, "emnuencryptclipboard", "Encrypt &Clipboard", "Encrypts Clipboard Text",
         &Form::emnuencryptclipboardClick),

    Item(DecryptMenu, "dmnuDecryptFiles", "Decrypt &File(s)",
         "Decrypts files with current preferences", &Form::dmnuDecryptFilesClick),
    Item(DecryptMenu, "dmnuDecryptSelectedText", "&Decrypt Selected Text",
         "Decrypts highlighted text in the editor", &Form::dmnuDecryptSelectedTextClick),
    Item(DecryptMenu, "dmnudecryptclipboard", "Decrypt &Clipboard", "Decrypts clipboard contents",
         &Form::dmnudecryptclipboardClick),

    Item(MacMenu, "HashSelectedText1", "MAC &Selected Text",
         "Creates a Message Authentication Code for highlighted text",
         &Form::HashSelectedText1Click),
    Item(MacMenu, "HashClipboard", "MAC &Clipboard",
         "Creates a Message Authentication Code for clipboard text", &Form::HashClipboardClick),
    Item(MacMenu, "AuthenticateMessageBlock1", "&Authenticate Selected Text",
         "Verifies integrity of MAC signed selected text", &Form::AuthenticateMessageBlock1Click),
    Item(MacMenu, "AuthenticateClipboardText1", "Authenticate Clipboard &Text",
         "Verifies integrity of MAC signed clipboard text", &Form::AuthenticateClipboardText1Click),

    Item(HelpMenu, "HelpContentsItem", "&Contents", "Display the help contents screen",
         &Form::HelpContents),
    Item(HelpMenu, "HelpSearchItem", "&Search for Help On...", "Search help file for a topic",
         &Form::HelpSearch),
    Item(HelpMenu, "HelpHowToUseItem", "&How to Use Help", "Help on using the help system",
         &Form::HelpHowToUse),
    Separator(HelpMenu),
    Item(HelpMenu, "HelpAboutItem", "&About...", "Show program information",
         SettingsCommand::About),
};

// The rows whose controls follow SetUndoEnabled.
bool RunsUndo(const CommandRow& row) {
    const auto* handler = std::get_if<PresenterHandler>(&row.handler);
    return handler && *handler == &Tmainform::EditUndo;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("mainform");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new SpeedBarPanel(central);
    SpeedBar = bar;
    Bevel1 = bar->bevel;
    SpeedBar->setObjectName("SpeedBar");
    SpeedBar->setFixedHeight(kSpeedBarHeight);
    createSpeedBar(SpeedBar);
    createEditor();
    // With the editor hidden the speed bar keeps to the top of the window.
    layout->addWidget(SpeedBar, 0, Qt::AlignTop);
    layout->addWidget(RichEdit1, 1);
    setCentralWidget(central);
    createStatusBar();
    createCommands();
    editorControl_ = std::make_unique<QtEditor>(RichEdit1);
    connectControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::createSpeedBar(QWidget* bar) {
    FontName = new QComboBox(bar);
    FontName->setObjectName("FontName");
    FontName->setEditable(true);
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->setMaxVisibleItems(16);
    FontName->setGeometry(191, 7, 131, 21);
    SetHint(FontName, "Select Font Name|");

    FontSize = new QLineEdit("0", bar);
    FontSize->setObjectName("FontSize");
    FontSize->setGeometry(325, 7, 31, 21);
    SetHint(FontSize, "Select Font Size|");
    // The up-down sits against the right edge of the field it steps.
    UpDown1 = new UpDown(Qt::Vertical, true, bar);
    UpDown1->setObjectName("UpDown1");
    UpDown1->setGeometry(356, 7, 16, 21);
    UpDown1->setMinimum(0);
    UpDown1->setMaximum(100);

    editscroll = new UpDown(Qt::Horizontal, false, bar);
    editscroll->setObjectName("editscroll");
    editscroll->setGeometry(526, 4, 47, 26);
    editscroll->setMinimum(0);
    editscroll->setMaximum(0);
    SetHint(editscroll, "Thumbs through selected files in the editor|");
}

void MainWindow::createEditor() {
    RichEdit1 = new PlainTextEditor(this);
    RichEdit1->setObjectName("RichEdit1");
}

void MainWindow::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setFixedHeight(kStatusBarHeight);
    // The size grip would cover the end of the last panel; the window's frame
    // resizes it as well.
    bar->setSizeGripEnabled(false);
    // The panels sit side by side at their own widths, as one group, so the
    // status bar's own spacing does not push them apart.
    auto* group = new QWidget(bar);
    statusPanels_ = group;
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(group);
        panels_[i]->setObjectName(QString("Panel%1").arg(i));
        panels_[i]->setFixedWidth(kPanelWidths[i]);
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[i]->setTextFormat(Qt::PlainText);
        // Close to the sunken edge, so the texts fit the designed widths
        // wherever they can.
        panels_[i]->setIndent(1);
        row->addWidget(panels_[i]);
    }
    bar->addWidget(group);
}

void MainWindow::createCommands() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    std::vector<QMenu*> menus;
    for (const MenuTitle& title : kMenuTitles) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(title.title));
        menu->setObjectName(title.name);
        if (title.hint) menu->menuAction()->setProperty("hint", QString::fromUtf8(title.hint));
        menus.push_back(menu);
    }
    // A handler of the presenter runs once one is attached; a command of
    // another window once SetSettingsCommands has named it.
    static_assert(static_cast<std::size_t>(SettingsCommand::About) + 1 ==
                  std::tuple_size_v<decltype(settingsCommands_)>);
    auto slot = [this](const Handler& handler) -> std::function<void()> {
        if (const auto* own = std::get_if<PresenterHandler>(&handler)) return forward(*own);
        if (const auto* other = std::get_if<SettingsCommand>(&handler)) {
            return [this, i = static_cast<std::size_t>(*other)] {
                if (settingsCommands_[i]) settingsCommands_[i]();
            };
        }
        return [] {};
    };
    for (const CommandRow& row : kCommands) {
        CommandControl control;
        if (row.place == Place::OnSpeedBar) {
            control.button =
                row.picture
                    ? static_cast<QAbstractButton*>(
                          PictureButton(SpeedBar, row.name, row.picture(), row.geometry, row.hint))
                    : CaptionButton(SpeedBar, row.name, row.caption, row.geometry, row.hint);
            connect(control.button, &QAbstractButton::clicked, this, slot(row.handler));
        } else if (!row.name) {
            menus[static_cast<std::size_t>(row.place)]->addSeparator();
        } else {
            control.item = menus[static_cast<std::size_t>(row.place)]->addAction(
                QString::fromUtf8(row.caption));
            control.item->setObjectName(row.name);
            if (row.hint) control.item->setProperty("hint", QString::fromUtf8(row.hint));
            connect(control.item, &QAction::triggered, this, slot(row.handler));
        }
        control.setEnabled(row.enabled);
        commands_.push_back(control);
    }
}

void MainWindow::CommandControl::setEnabled(bool enabled) const {
    if (item) item->setEnabled(enabled);
    if (button) button->setEnabled(enabled);
}

void MainWindow::PlaceAsDesigned() {
    // The menu bar lies outside the designed client area.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    CentreOnScreen(*this);
}

void MainWindow::SetPresenter(Tmainform* presenter) {
    presenter_ = presenter;
}

void MainWindow::SetSettingsCommands(std::function<void()> preferences,
                                     std::function<void()> changeAdministratorPassword,
                                     std::function<void()> about) {
    settingsCommands_ = {std::move(preferences), std::move(changeAdministratorPassword),
                         std::move(about)};
}

std::function<void()> MainWindow::forward(void (Tmainform::*handler)()) {
    return ForwardTo(&presenter_, handler);
}

void MainWindow::connectControls() {
    connect(editscroll, &UpDown::clicked, this, forward(&Tmainform::editscrollClick));
    // A pick from the list, or a name typed into the field.
    connect(FontName, &QComboBox::currentIndexChanged, this, forward(&Tmainform::FontNameChange));
    connect(FontName->lineEdit(), &QLineEdit::textEdited, this,
            forward(&Tmainform::FontNameChange));
    connect(FontSize, &QLineEdit::textEdited, this, forward(&Tmainform::FontSizeChange));
    connect(UpDown1, &UpDown::clicked, this, [this](bool up) {
        if (presenter_) presenter_->UpDown1Click(up);
    });

    editorControl_->changed = forward(&Tmainform::RichEdit1Change);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!presenter_ || presenter_->FormCloseQuery()) {
        event->accept();
        emit closed();
    } else {
        event->ignore();
    }
}

void MainWindow::SetCaption(const std::string& caption) {
    setWindowTitle(ProgramText(caption));
}

void MainWindow::SetStatusPanel(int panel, const std::string& text) {
    if (panel < 0 || panel >= 3) return;
    QLabel* label = panels_[panel];
    label->setText(ProgramText(text));
    // A panel keeps its designed width unless its text needs more at the font
    // in use ("Encoding format...BINARY IMPORT CBC", a long count or size);
    // then it widens, and the window with it if it must, so nothing is cut off.
    label->setMinimumWidth(0);  // the size hint is never less than the minimum
    label->setFixedWidth(std::max(kPanelWidths[panel], label->sizeHint().width()));
    FitWidthToStatusPanels();
}

void MainWindow::FitWidthToStatusPanels() {
    // Only a bar that has been laid out tells how much room it keeps beside
    // the panels (its margins); showEvent comes back here once it has.
    if (!statusBar()->isVisible()) return;
    const int room = statusBar()->width() - statusPanels_->width();
    const int needed = statusPanels_->sizeHint().width() + room;
    if (needed > width()) resize(needed, height());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitWidthToStatusPanels();
}

void MainWindow::SetUndoEnabled(bool enabled) {
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (RunsUndo(kCommands[i])) commands_[i].setEnabled(enabled);
    }
}

int MainWindow::EditScrollPosition() const {
    return editscroll->position();
}
void MainWindow::SetEditScrollPosition(int position) {
    editscroll->setPosition(position);
}
void MainWindow::SetEditScrollMax(int maximum) {
    editscroll->setMaximum(maximum);
}

std::vector<std::string> MainWindow::ScreenFontNames() const {
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families()) names.push_back(family.toStdString());
    return names;
}

void MainWindow::SetFontNameItems(const std::vector<std::string>& names) {
    const QSignalBlocker block(FontName);
    FontName->clear();
    for (const std::string& name : names) FontName->addItem(QString::fromStdString(name));
}

void MainWindow::SetFontNameIndex(int row) {
    const QSignalBlocker block(FontName);
    FontName->setCurrentIndex(row);
}

std::optional<std::string> MainWindow::SelectedFontName() const {
    const QString text = FontName->currentText();
    if (FontName->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::string MainWindow::FontSizeText() const {
    return FontSize->text().toStdString();
}

void MainWindow::SetFontSizeText(const std::string& text) {
    FontSize->setText(QString::fromStdString(text));
}

void MainWindow::SetTopmost(bool topmost) {
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == topmost) return;
    // Told to the native window as it is: setting the widget's flag would
    // renew the native window, which takes it off the screen and leaves the
    // windows that belong to it (the options window) behind.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, topmost);
    overrideWindowFlags(flags);
    if (QWindow* native = windowHandle()) native->setFlags(flags);
}

bool MainWindow::Close() {
    return close();
}

}  // namespace tw::gui
