#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

#include "desktop/main_window_view.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QPushButton;

namespace tw {
class Tmainform;
}

namespace tw::gui {

class PlainTextEditor;
class QtEditor;
class UpDown;

// The main window as designed: the speed bar, the editor, the three status
// panels and the main menu. It builds the controls and hands every event to
// the presenter; it decides nothing itself.
class MainWindow : public QMainWindow, public desktop::MainWindowView {
    Q_OBJECT
  public:
    // The client area below the menu bar, as designed.
    static constexpr int kClientWidth = 576;
    static constexpr int kClientHeight = 360;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The editor control as the presenter uses it.
    QtEditor& editorControl() const { return *editorControl_; }
    // Connects every control and menu item to the presenter's handler. Until
    // then the window only shows itself.
    void SetPresenter(Tmainform* presenter);
    // Connects the menu items whose commands other presenters carry out:
    // "&Tarnwheel Preferences", "&Change Administrator Password", "&About...".
    void SetSettingsCommands(std::function<void()> preferences,
                             std::function<void()> changeAdministratorPassword,
                             std::function<void()> about);

    // desktop::MainWindowView
    void SetCaption(const std::string& caption) override;
    void SetStatusPanel(int panel, const std::string& text) override;
    void SetUndoEnabled(bool enabled) override;
    int EditScrollPosition() const override;
    void SetEditScrollPosition(int position) override;
    void SetEditScrollMax(int maximum) override;
    std::vector<std::string> ScreenFontNames() const override;
    void SetFontNameItems(const std::vector<std::string>& names) override;
    void SetFontNameIndex(int row) override;
    std::optional<std::string> SelectedFontName() const override;
    std::string FontSizeText() const override;
    void SetFontSizeText(const std::string& text) override;
    void SetTopmost(bool topmost) override;
    bool Close() override;

    PlainTextEditor* editor() const { return RichEdit1; }
    UpDown* editscrollControl() const { return editscroll; }
    QComboBox* fontNameBox() const { return FontName; }
    QLineEdit* fontSizeField() const { return FontSize; }
    QLabel* panel(int index) const { return panels_[index]; }

    // Centres the window on its screen at the designed client size.
    void PlaceAsDesigned();

  signals:
    // The window has closed (FormCloseQuery let it): the program ends.
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void connectControls();
    void connectMenus();
    // A slot that runs the presenter's handler of the same name, once one is attached.
    std::function<void()> forward(void (Tmainform::*handler)());
    void StepFontSize(bool up);
    void createSpeedBar(QWidget* bar);
    void createEditor();
    void createStatusBar();
    // Widens the window when the status bar cannot show its panels whole.
    void FitWidthToStatusPanels();
    void createMenus();
    QAction* addItem(QMenu* menu, const char* name, const char* caption, const char* hint);

    QWidget* SpeedBar = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton* OpenButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* PrintButton = nullptr;
    QToolButton* UndoButton = nullptr;
    QToolButton* CutButton = nullptr;
    QToolButton* CopyButton = nullptr;
    QToolButton* PasteButton = nullptr;
    QComboBox* FontName = nullptr;
    QLineEdit* FontSize = nullptr;
    UpDown* UpDown1 = nullptr;
    QPushButton* encryptbuttn = nullptr;
    QPushButton* decryptbuttn = nullptr;
    QToolButton* deletebuttn = nullptr;
    UpDown* editscroll = nullptr;
    PlainTextEditor* RichEdit1 = nullptr;
    QLabel* panels_[3] = {};
    QWidget* statusPanels_ = nullptr;
    std::unique_ptr<QtEditor> editorControl_;
    Tmainform* presenter_ = nullptr;

    QAction* FileNewItem = nullptr;
    QAction* FileOpenItem = nullptr;
    QAction* FileSaveItem = nullptr;
    QAction* FileSaveAsItem = nullptr;
    QAction* filemnudeselect = nullptr;
    QAction* destroymnu = nullptr;
    QAction* eraseclipboard = nullptr;
    QAction* FilePrintItem = nullptr;
    QAction* TarnwheelPreferences1 = nullptr;
    QAction* ChangeAdministratorPassword1 = nullptr;
    QAction* FileExitItem = nullptr;
    QAction* EditUndoItem = nullptr;
    QAction* EditCutItem = nullptr;
    QAction* EditCopyItem = nullptr;
    QAction* EditPasteItem = nullptr;
    QAction* editselectall = nullptr;
    QAction* dmnuEncryptFiles = nullptr;
    QAction* emnuencryptseltext = nullptr;
    QAction* emnuencryptclipboard = nullptr;
    QAction* dmnuDecryptFiles = nullptr;
    QAction* dmnuDecryptSelectedText = nullptr;
    QAction* dmnudecryptclipboard = nullptr;
    QAction* HashSelectedText1 = nullptr;
    QAction* HashClipboard = nullptr;
    QAction* AuthenticateMessageBlock1 = nullptr;
    QAction* AuthenticateClipboardText1 = nullptr;
    QAction* HelpContentsItem = nullptr;
    QAction* HelpSearchItem = nullptr;
    QAction* HelpHowToUseItem = nullptr;
    QAction* HelpAboutItem = nullptr;
};

}  // namespace tw::gui
