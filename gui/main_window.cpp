#include "gui/main_window.h"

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
    createMenus();
    editorControl_ = std::make_unique<QtEditor>(RichEdit1);
}

MainWindow::~MainWindow() = default;

void MainWindow::createSpeedBar(QWidget* bar) {
    OpenButton = PictureButton(bar, "OpenButton", OpenIcon(), {8, 5, 25, 25}, "Open|");
    SaveButton = PictureButton(bar, "SaveButton", SaveIcon(), {33, 5, 25, 25}, "Save|");
    PrintButton = PictureButton(bar, "PrintButton", PrintIcon(), {58, 5, 25, 25}, "Print|");
    UndoButton = PictureButton(bar, "UndoButton", UndoIcon(), {89, 5, 25, 25}, "Undo|");
    UndoButton->setEnabled(false);
    CutButton = PictureButton(bar, "CutButton", CutIcon(), {114, 5, 25, 25}, "Cut|");
    CopyButton = PictureButton(bar, "CopyButton", CopyIcon(), {139, 5, 25, 25}, "Copy|");
    PasteButton = PictureButton(bar, "PasteButton", PasteIcon(), {164, 5, 25, 25}, "Paste|");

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

    encryptbuttn =
        CaptionButton(bar, "encryptbuttn", "Encrypt", {373, 5, 54, 25}, "Encrypt file(s)|");
    decryptbuttn =
        CaptionButton(bar, "decryptbuttn", "Decrypt", {427, 5, 53, 25}, "Decrypt file(s)|");
    deletebuttn =
        PictureButton(bar, "deletebuttn", DestroyIcon(), {480, 5, 41, 25}, "Delete file(s)|");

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
    SetStatusPanel(0, "0 file(s) selected for processing.");
}

QAction* MainWindow::addItem(QMenu* menu, const char* name, const char* caption, const char* hint) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    if (hint) action->setProperty("hint", QString::fromUtf8(hint));
    return action;
}

void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");

    QMenu* file = bar->addMenu("&File");
    file->setObjectName("FileMenu");
    file->menuAction()->setProperty("hint", "File Operations");
    FileNewItem = addItem(file, "FileNewItem", "&New", "Create a new file");
    FileOpenItem = addItem(file, "FileOpenItem", "&Open...", "Open an existing file");
    FileSaveItem = addItem(file, "FileSaveItem", "&Save", "Save current file");
    FileSaveAsItem =
        addItem(file, "FileSaveAsItem", "Save &As...", "Save current file under a new name");
    filemnudeselect =
        addItem(file, "filemnudeselect", "&Deselect File", "Remove from processing list");
    destroymnu = addItem(file, "destroymnu", "Destroy &File(s)", "Secure Delete");
    eraseclipboard = addItem(file, "eraseclipboard", "&Erase Clipboard", nullptr);
    file->addSeparator();
    FilePrintItem = addItem(file, "FilePrintItem", "&Print", "Print current file");
    file->addSeparator();
    TarnwheelPreferences1 =
        addItem(file, "TarnwheelPreferences1", "&Tarnwheel Preferences", "Customize Tarnwheel");
    ChangeAdministratorPassword1 =
        addItem(file, "ChangeAdministratorPassword1", "&Change Administrator Password",
                "Restrict Program Use");
    FileExitItem = addItem(file, "FileExitItem", "E&xit", "Exit this application");

    QMenu* edit = bar->addMenu("E&dit");
    edit->setObjectName("EditMenu");
    EditUndoItem = addItem(edit, "EditUndoItem", "&Undo", "Undo the last action");
    EditUndoItem->setEnabled(false);
    edit->addSeparator();
    EditCutItem = addItem(edit, "EditCutItem", "Cu&t", "Delete selected item");
    EditCopyItem = addItem(edit, "EditCopyItem", "&Copy", "Copy selected item to clipboard");
    EditPasteItem = addItem(edit, "EditPasteItem", "&Paste", "Paste contents of clipboard");
    edit->addSeparator();
    editselectall = addItem(edit, "editselectall", "&Select All", "Highlight ALL editor text");

    QMenu* encrypt = bar->addMenu("&Encrypt");
    encrypt->setObjectName("EncryptMenu");
    dmnuEncryptFiles = addItem(encrypt, "dmnuEncryptFiles", "Encrypt &File(s)",
                               "Encrypts files with current preferences");
    emnuencryptseltext = addItem(encrypt, "emnuencryptseltext", "&Encrypt Selected Text",
                                 "Encrypts highlighted text in the editor");
    emnuencryptclipboard =
        addItem(encrypt, "emnuencryptclipboard", "Encrypt &Clipboard", "Encrypts Clipboard Text");

    QMenu* decrypt = bar->addMenu("&Decrypt");
    decrypt->setObjectName("DecryptMenu");
    dmnuDecryptFiles = addItem(decrypt, "dmnuDecryptFiles", "Decrypt &File(s)",
                               "Decrypts files with current preferences");
    dmnuDecryptSelectedText = addItem(decrypt, "dmnuDecryptSelectedText", "&Decrypt Selected Text",
                                      "Decrypts highlighted text in the editor");
    dmnudecryptclipboard = addItem(decrypt, "dmnudecryptclipboard", "Decrypt &Clipboard",
                                   "Decrypts clipboard contents");

    QMenu* mac = bar->addMenu("&MAC");
    mac->setObjectName("MacMenu");
    HashSelectedText1 = addItem(mac, "HashSelectedText1", "MAC &Selected Text",
                                "Creates a Message Authentication Code for highlighted text");
    HashClipboard = addItem(mac, "HashClipboard", "MAC &Clipboard",
                            "Creates a Message Authentication Code for clipboard text");
    AuthenticateMessageBlock1 =
        addItem(mac, "AuthenticateMessageBlock1", "&Authenticate Selected Text",
                "Verifies integrity of MAC signed selected text");
    AuthenticateClipboardText1 =
        addItem(mac, "AuthenticateClipboardText1", "Authenticate Clipboard &Text",
                "Verifies integrity of MAC signed clipboard text");

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("HelpMenu");
    HelpContentsItem =
        addItem(help, "HelpContentsItem", "&Contents", "Display the help contents screen");
    HelpSearchItem =
        addItem(help, "HelpSearchItem", "&Search for Help On...", "Search help file for a topic");
    HelpHowToUseItem =
        addItem(help, "HelpHowToUseItem", "&How to Use Help", "Help on using the help system");
    help->addSeparator();
    HelpAboutItem = addItem(help, "HelpAboutItem", "&About...", "Show program information");
}

void MainWindow::PlaceAsDesigned() {
    // The menu bar lies outside the designed client area.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    CentreOnScreen(*this);
}

void MainWindow::SetPresenter(Tmainform* presenter) {
    presenter_ = presenter;
    connectControls();
    connectMenus();
}

void MainWindow::SetSettingsCommands(std::function<void()> preferences,
                                     std::function<void()> changeAdministratorPassword,
                                     std::function<void()> about) {
    connect(TarnwheelPreferences1, &QAction::triggered, this, std::move(preferences));
    connect(ChangeAdministratorPassword1, &QAction::triggered, this,
            std::move(changeAdministratorPassword));
    connect(HelpAboutItem, &QAction::triggered, this, std::move(about));
}

std::function<void()> MainWindow::forward(void (Tmainform::*handler)()) {
    return ForwardTo(&presenter_, handler);
}

void MainWindow::connectControls() {
    // Each control runs the presenter's handler of the same name.
    connect(OpenButton, &QToolButton::clicked, this, forward(&Tmainform::FileOpen));
    connect(SaveButton, &QToolButton::clicked, this, forward(&Tmainform::FileSave));
    connect(PrintButton, &QToolButton::clicked, this, forward(&Tmainform::FilePrint));
    connect(UndoButton, &QToolButton::clicked, this, forward(&Tmainform::EditUndo));
    connect(CutButton, &QToolButton::clicked, this, forward(&Tmainform::EditCut));
    connect(CopyButton, &QToolButton::clicked, this, forward(&Tmainform::EditCopy));
    connect(PasteButton, &QToolButton::clicked, this, forward(&Tmainform::EditPaste));
    connect(encryptbuttn, &QPushButton::clicked, this, forward(&Tmainform::encryptbuttnClick));
    connect(decryptbuttn, &QPushButton::clicked, this, forward(&Tmainform::decryptbuttnClick));
    connect(deletebuttn, &QToolButton::clicked, this, forward(&Tmainform::deletebuttnClick));
    connect(editscroll, &UpDown::clicked, this, forward(&Tmainform::editscrollClick));

    // A pick from the list, or a name typed into the field.
    connect(FontName, &QComboBox::currentIndexChanged, this, forward(&Tmainform::FontNameChange));
    connect(FontName->lineEdit(), &QLineEdit::textEdited, this,
            forward(&Tmainform::FontNameChange));
    connect(FontSize, &QLineEdit::textEdited, this, forward(&Tmainform::FontSizeChange));
    connect(UpDown1, &UpDown::clicked, this, &MainWindow::StepFontSize);

    editorControl_->changed = forward(&Tmainform::RichEdit1Change);
}

void MainWindow::connectMenus() {
    connect(FileNewItem, &QAction::triggered, this, forward(&Tmainform::FileNew));
    connect(FileOpenItem, &QAction::triggered, this, forward(&Tmainform::FileOpen));
    connect(FileSaveItem, &QAction::triggered, this, forward(&Tmainform::FileSave));
    connect(FileSaveAsItem, &QAction::triggered, this, forward(&Tmainform::FileSaveAs));
    connect(filemnudeselect, &QAction::triggered, this, forward(&Tmainform::filemnudeselectClick));
    connect(destroymnu, &QAction::triggered, this, forward(&Tmainform::destroymnuClick));
    connect(eraseclipboard, &QAction::triggered, this, forward(&Tmainform::eraseclipboardClick));
    connect(FilePrintItem, &QAction::triggered, this, forward(&Tmainform::FilePrint));
    connect(FileExitItem, &QAction::triggered, this, forward(&Tmainform::FileExit));
    connect(EditUndoItem, &QAction::triggered, this, forward(&Tmainform::EditUndo));
    connect(EditCutItem, &QAction::triggered, this, forward(&Tmainform::EditCut));
    connect(EditCopyItem, &QAction::triggered, this, forward(&Tmainform::EditCopy));
    connect(EditPasteItem, &QAction::triggered, this, forward(&Tmainform::EditPaste));
    connect(editselectall, &QAction::triggered, this, forward(&Tmainform::editselectallClick));
    connect(dmnuEncryptFiles, &QAction::triggered, this,
            forward(&Tmainform::dmnuEncryptFilesClick));
    connect(emnuencryptseltext, &QAction::triggered, this,
            forward(&Tmainform::emnuencryptseltextClick));
    connect(emnuencryptclipboard, &QAction::triggered, this,
            forward(&Tmainform::emnuencryptclipboardClick));
    connect(dmnuDecryptFiles, &QAction::triggered, this,
            forward(&Tmainform::dmnuDecryptFilesClick));
    connect(dmnuDecryptSelectedText, &QAction::triggered, this,
            forward(&Tmainform::dmnuDecryptSelectedTextClick));
    connect(dmnudecryptclipboard, &QAction::triggered, this,
            forward(&Tmainform::dmnudecryptclipboardClick));
    connect(HashSelectedText1, &QAction::triggered, this,
            forward(&Tmainform::HashSelectedText1Click));
    connect(HashClipboard, &QAction::triggered, this, forward(&Tmainform::HashClipboardClick));
    connect(AuthenticateMessageBlock1, &QAction::triggered, this,
            forward(&Tmainform::AuthenticateMessageBlock1Click));
    connect(AuthenticateClipboardText1, &QAction::triggered, this,
            forward(&Tmainform::AuthenticateClipboardText1Click));
    connect(HelpContentsItem, &QAction::triggered, this, forward(&Tmainform::HelpContents));
    connect(HelpSearchItem, &QAction::triggered, this, forward(&Tmainform::HelpSearch));
    connect(HelpHowToUseItem, &QAction::triggered, this, forward(&Tmainform::HelpHowToUse));
}

// UpDown1 is bound to FontSize: it steps the number written there (0 to 100)
// and the new text runs FontSizeChange like a typed one.
void MainWindow::StepFontSize(bool up) {
    bool ok = false;
    int number = FontSize->text().trimmed().toInt(&ok);
    if (!ok) number = UpDown1->position();
    number = std::clamp(number, UpDown1->minimum(), UpDown1->maximum());
    number = std::clamp(number + (up ? 1 : -1), UpDown1->minimum(), UpDown1->maximum());
    UpDown1->setPosition(number);
    const QString text = QString::number(number);
    if (text == FontSize->text()) return;
    FontSize->setText(text);
    if (presenter_) presenter_->FontSizeChange();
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
    EditUndoItem->setEnabled(enabled);
    UndoButton->setEnabled(enabled);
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
