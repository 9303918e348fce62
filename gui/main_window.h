#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "desktop/main_window_view.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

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
    // Attaches the presenter: from then on every control and menu item runs
    // its handler. Until then the window only shows itself.
    void SetPresenter(Tmainform* presenter);
    // The commands that other presenters carry out, which the menu items
    // "&Tarnwheel Preferences", "&Change Administrator Password" and "&About..." run.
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
    // Connects the controls that are not commands: the font controls,
    // editscroll and the editor's change.
    void connectControls();
    // A slot that runs the presenter's handler of the same name, once one is attached.
    std::function<void()> forward(void (Tmainform::*handler)());
    void createSpeedBar(QWidget* bar);
    void createEditor();
    void createStatusBar();
    // Widens the window when the status bar cannot show its panels whole.
    void FitWidthToStatusPanels();
    // Builds every menu item and speed-bar button from the command table and
    // connects it to its handler.
    void createCommands();

    QWidget* SpeedBar = nullptr;
    QFrame* Bevel1 = nullptr;
    QComboBox* FontName = nullptr;
    QLineEdit* FontSize = nullptr;
    UpDown* UpDown1 = nullptr;
    UpDown* editscroll = nullptr;
    PlainTextEditor* RichEdit1 = nullptr;
    QLabel* panels_[3] = {};
    QWidget* statusPanels_ = nullptr;
    std::unique_ptr<QtEditor> editorControl_;
    Tmainform* presenter_ = nullptr;

    // The menu items and speed-bar buttons, one for each row of the command
    // table and in its order (a separator row has neither).
    struct CommandControl {
        QAction* item = nullptr;
        QAbstractButton* button = nullptr;
        void setEnabled(bool enabled) const;
    };
    std::vector<CommandControl> commands_;
    // The commands of the other windows' presenters (SetSettingsCommands).
    std::array<std::function<void()>, 3> settingsCommands_;
};

}  // namespace tw::gui
