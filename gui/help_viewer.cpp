/*
 * Loads a help file, lists its topics and keywords, and shows the chosen topic as rich text.
 * ShowContents and ShowSearch both go through Load, which replaces doc_ and index_ and refills the
 * lists; only then do they select something and call Present. From there the list signals drive
 * the window: a contents row or a found topic leads to ShowTopic, typed text to FilterKeywords,
 * and a chosen keyword to KeywordChosen. The topic numbers in index_ and in the found items are
 * positions in doc_.topics, so they hold only for the document they were built from.
 */
#include "gui/help_viewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "gui/file_system_name.h"
#include "gui/screen_placement.h"

namespace tw::gui {

namespace {

// Holds a topic's position in doc_.topics on a found item, since the row there is not the topic
// number: with topics 2 and 5 found, rows 0 and 1 carry 2 and 5.
constexpr int kTopicRole = Qt::UserRole;

// The engine's own page, the same for every help file.
const char* const kHowToUseTitle = "How to Use Help";
const char* const kHowToUseHtml =
    "<h2>How to Use Help</h2>"
    "<p>The help window has two tabs on the left and the text of the chosen topic on the "
    "right.</p>"
    "<ul>"
    "<li><b>Contents</b> lists every topic of the help file in order. Click a topic to read "
    "it.</li>"
    "<li><b>Search</b> finds topics by keyword. Type a word, or the first letters of one, in the "
    "field: the keyword list shows only the keywords that contain what you typed. Click a "
    "keyword to see the topics it leads to, then click a topic to read it. The first of "
    "those topics is shown at once.</li>"
    "</ul>"
    "<p>The window stays open beside the program, so you can read while you work. Close it with "
    "its close box; the next help command opens it again.</p>";

}  // namespace

HelpViewer::HelpViewer(QString messageTitle, QWidget* parent)
    : QWidget(parent, Qt::Window), messageTitle_(std::move(messageTitle)) {
    setObjectName("HelpViewer");
    // The initialiser list has moved the parameter into messageTitle_, so the text has to come
    // from the member.
    setWindowTitle(messageTitle_ + " Help");
    resize(720, 480);

    tabs_ = new QTabWidget;
    contentsList_ = new QListWidget;
    contentsList_->setObjectName("helpContents");
    tabs_->addTab(contentsList_, "&Contents");

    auto* searchPage = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchPage);
    auto* typeLabel = new QLabel("&Type a word to find:");
    keywordEdit_ = new QLineEdit;
    keywordEdit_->setObjectName("helpKeyword");
    typeLabel->setBuddy(keywordEdit_);
    keywordList_ = new QListWidget;
    keywordList_->setObjectName("helpKeywords");
    auto* foundLabel = new QLabel("Topics &found:");
    foundList_ = new QListWidget;
    foundList_->setObjectName("helpFound");
    foundLabel->setBuddy(foundList_);
    searchLayout->addWidget(typeLabel);
    searchLayout->addWidget(keywordEdit_);
    searchLayout->addWidget(keywordList_, 3);
    searchLayout->addWidget(foundLabel);
    searchLayout->addWidget(foundList_, 1);
    tabs_->addTab(searchPage, "&Search");

    text_ = new QTextBrowser;
    text_->setObjectName("helpText");
    // A click on a link must not make the browser replace the topic with another page.
    text_->setOpenLinks(false);

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(text_);
    // Extra width goes to the text pane when the window grows; 250 + 470 makes up the 720 pixels
    // set above.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({250, 470});

    auto* howButton = new QPushButton("&How to Use Help");
    auto* closeButton = new QPushButton("Close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(howButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(contentsList_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item.
        if (row >= 0) ShowTopic(row);
    });
    connect(keywordEdit_, &QLineEdit::textChanged, this, &HelpViewer::FilterKeywords);
    connect(keywordList_, &QListWidget::currentItemChanged, this, &HelpViewer::KeywordChosen);
    connect(foundList_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the found list is emptied with its signals on, as FilterKeywords
        // does.
        if (item) ShowTopic(item->data(kTopicRole).toInt());
    });
    connect(howButton, &QPushButton::clicked, this, &HelpViewer::ShowHowToUse);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// A failed read returns before anything is replaced, so the old document, index and lists stay in
// step.
bool HelpViewer::Load(const QString& helpFile) {
    std::optional<HelpDocument> doc = HelpDocument::Load(helpFile);
    if (!doc) {
        QMessageBox::warning(parentWidget() ? parentWidget()->window() : nullptr, messageTitle_,
                             QString("Cannot open the help file \"%1\".").arg(helpFile));
        return false;
    }
    doc_ = std::move(*doc);
    index_ = doc_.Index();
    if (!doc_.title.isEmpty()) setWindowTitle(doc_.title);
    FillLists();
    return true;
}

void HelpViewer::FillLists() {
    // Without the blockers, clearing a list that has a current item would run its handler in the
    // middle of the refill.
    const QSignalBlocker blockContents(contentsList_);
    const QSignalBlocker blockKeywords(keywordList_);
    const QSignalBlocker blockFound(foundList_);
    contentsList_->clear();
    for (const HelpTopic& topic : doc_.topics) contentsList_->addItem(topic.title);
    keywordList_->clear();
    for (auto it = index_.cbegin(); it != index_.cend(); ++it) keywordList_->addItem(it.key());
    foundList_->clear();
}

bool HelpViewer::ShowContents(const QString& helpFile) {
    if (!Load(helpFile)) return false;
    tabs_->setCurrentIndex(0);
    // The refill left no current row, so selecting row 0 counts as a change even when the same
    // file was open before, and its signal runs ShowTopic(0).
    if (!doc_.topics.isEmpty()) contentsList_->setCurrentRow(0);
    Present();
    contentsList_->setFocus();
    return true;
}

bool HelpViewer::ShowSearch(const QString& helpFile, const QString& keyword) {
    if (!Load(helpFile)) return false;
    tabs_->setCurrentIndex(1);
    keywordEdit_->setText(keyword);
    // setText signals only when the text differs, so a second search for the same word would
    // otherwise leave the refilled list unfiltered.
    FilterKeywords(keyword);
    Present();
    keywordEdit_->setFocus();
    return true;
}

void HelpViewer::ShowHowToUse() {
    shownTitle_ = kHowToUseTitle;
    text_->setHtml(kHowToUseHtml);
    Present();
}

void HelpViewer::Contents(const std::string& helpFile) {
    // The result can be dropped, since Load has already told the user of a failure.
    ShowContents(FileSystemName(helpFile));
}

void HelpViewer::Search(const std::string& helpFile, const std::string& keyword) {
    ShowSearch(FileSystemName(helpFile), QString::fromStdString(keyword));
}

QString HelpViewer::ShownText() const {
    return text_->toPlainText();
}

void HelpViewer::ShowTopic(int index) {
    if (index < 0 || index >= doc_.topics.size()) return;
    shownTitle_ = doc_.topics[index].title;
    text_->setHtml(doc_.TopicHtml(index));
}

void HelpViewer::FilterKeywords(const QString& text) {
    // The index keys are lower case and contains() is case-sensitive, so the typed text is lowered
    // to match.
    const QString wanted = text.trimmed().toLower();
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < keywordList_->count(); ++i) {
        QListWidgetItem* item = keywordList_->item(i);
        const bool shown = wanted.isEmpty() || item->text().contains(wanted);
        item->setHidden(!shown);
        if (shown && !first) first = item;
    }
    // With something typed, the best match is chosen at once; an empty field
    // leaves the choice to the user.
    if (wanted.isEmpty()) {
        const QSignalBlocker block(keywordList_);
        keywordList_->setCurrentItem(nullptr);
        foundList_->clear();
    } else if (first) {
        // A keyword that begins with the text beats an earlier one that only contains it: for
        // "file", "decrypt file" comes first in the sorted list, but "file" is chosen.
        for (int i = 0; i < keywordList_->count(); ++i) {
            QListWidgetItem* item = keywordList_->item(i);
            if (!item->isHidden() && item->text().startsWith(wanted)) {
                first = item;
                break;
            }
        }
        // A change of current item signals KeywordChosen, which fills the found list.
        keywordList_->setCurrentItem(first);
    }
}

void HelpViewer::KeywordChosen() {
    // With the found list silenced, selecting its first row does not reach the handler, so the
    // topic is shown by the direct call below.
    const QSignalBlocker block(foundList_);
    foundList_->clear();
    QListWidgetItem* item = keywordList_->currentItem();
    if (!item) return;
    for (int topic : index_.value(item->text())) {
        // Naming foundList_ as the parent adds the item to the list, which then owns it.
        auto* found = new QListWidgetItem(doc_.topics[topic].title, foundList_);
        found->setData(kTopicRole, topic);
    }
    if (foundList_->count() >= 1) {
        foundList_->setCurrentRow(0);
        ShowTopic(foundList_->item(0)->data(kTopicRole).toInt());
    }
}

void HelpViewer::Present() {
    if (!placed_) {
        CentreOnScreen(*this);
        placed_ = true;
    }
    show();
    // show() alone does not bring forward a window that is already visible behind another.
    raise();
    activateWindow();
}

}  // namespace tw::gui
