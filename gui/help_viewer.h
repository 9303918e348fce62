#pragma once

#include <QString>
#include <QWidget>

#include "desktop/help.h"
#include "gui/help_document.h"

class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace tw::gui {

// The program's own small help engine: a window with the contents of a help
// file, a keyword search, and a page on how to use the window itself.
class HelpViewer : public QWidget, public desktop::Help {
    Q_OBJECT
  public:
    explicit HelpViewer(QString messageTitle, QWidget* parent = nullptr);

    // Each opens the window on the given help file, read afresh so an edited
    // file shows at once. When the file cannot be read the user is told and
    // false comes back.
    bool ShowContents(const QString& helpFile);
    bool ShowSearch(const QString& helpFile, const QString& keyword);
    void ShowHowToUse();

    // desktop::Help
    void Contents(const std::string& helpFile) override;
    void Search(const std::string& helpFile, const std::string& keyword) override;
    void HowToUse() override { ShowHowToUse(); }

    // What the window shows now, for tests.
    QString ShownTitle() const { return shownTitle_; }
    QString ShownText() const;
    QTabWidget* Tabs() const { return tabs_; }
    QLineEdit* KeywordEdit() const { return keywordEdit_; }
    QListWidget* KeywordList() const { return keywordList_; }
    QListWidget* FoundList() const { return foundList_; }
    QListWidget* ContentsList() const { return contentsList_; }

  private:
    bool Load(const QString& helpFile);
    void FillLists();
    void ShowTopic(int index);
    void FilterKeywords(const QString& text);
    void KeywordChosen();
    void Present();

    QString messageTitle_;
    HelpDocument doc_;
    QMap<QString, QList<int>> index_;
    QString shownTitle_;
    bool placed_ = false;  // centred on its first showing, then where the user leaves it
    QTabWidget* tabs_;
    QListWidget* contentsList_;
    QLineEdit* keywordEdit_;
    QListWidget* keywordList_;
    QListWidget* foundList_;
    QTextBrowser* text_;
};

}  // namespace tw::gui
