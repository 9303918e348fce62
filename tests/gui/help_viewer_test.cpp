// The help engine: its small file format, the shipped help text, and the
// three requests the Help menu makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <cstdlib>

#include "gui/help_document.h"
#include "gui/help_viewer.h"
#include "tests/gui/modal_dialogs.h"

namespace tw::gui {
namespace {

// Tests the help engine in two layers. HelpDocument turns help text into topics, paragraph and
// list blocks, HTML and a keyword index; HelpViewer shows such a file in a window with a contents
// tab and a search tab. The parser test uses inline text, while the shipped-file tests find the
// real file through ShippedHelpFile, so they depend on TW_SOURCE_DIR or the working directory. The
// fixture checks that this file exists before a viewer is opened, and the missing-file test
// provokes the modal warning on purpose.
QString ShippedHelpFile() {
    // Without TW_SOURCE_DIR the path is relative to the working directory, so the tests then have
    // to be started from the top of the source tree.
    const char* source = std::getenv("TW_SOURCE_DIR");
    return QString(source ? source : ".") + "/help/Tarnwhel.hlp";
}

// A missing file would open the engine's modal warning, which no one answers here.
class HelpViewerTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no viewer gets as far as a
    // blocking dialog.
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(ShippedHelpFile()))
            << ShippedHelpFile().toStdString() << " (set TW_SOURCE_DIR to the source tree)";
    }
};

// The input mixes line endings and spacing on purpose: one line ends in CR LF, and the keyword
// list has a stray space and a trailing comma.
TEST(HelpDocumentTest, ParsesTopicsKeywordsParagraphsAndLists) {
    const HelpDocument doc = HelpDocument::Parse(
        "# a comment\n"
        "@title The Help\n"
        "@topic First\r\n"
        "@keywords one, Two ,\n"
        "A paragraph\n"
        "over two lines.\n"
        "- item one\n"
        "  continued\n"
        "- item two\n"
        "\n"
        "Last paragraph.\n"
        "@topic Second\n"
        "Text <b>not markup</b>.\n");
    EXPECT_EQ(doc.title, "The Help");
    ASSERT_EQ(doc.topics.size(), 2);
    EXPECT_EQ(doc.topics[0].title, "First");
    // Keywords are trimmed but keep their case, and the trailing comma adds no empty third entry.
    EXPECT_EQ(doc.topics[0].keywords, QStringList({"one", "Two"}));
    // The list starts a new block without a blank line before it, while its two items and the
    // continuation line stay together in one block.
    ASSERT_EQ(doc.topics[0].blocks.size(), 3);
    EXPECT_EQ(doc.topics[0].blocks[0], "A paragraph\nover two lines.");
    EXPECT_EQ(doc.topics[0].blocks[1], "- item one\n  continued\n- item two");
    EXPECT_EQ(doc.topics[0].blocks[2], "Last paragraph.");

    const QString html = doc.TopicHtml(0);
    // The continuation line joins its item with a single space, its indent dropped.
    EXPECT_TRUE(html.contains("<li>item one continued</li><li>item two</li>"))
        << html.toStdString();
    EXPECT_TRUE(doc.TopicHtml(1).contains("&lt;b&gt;not markup&lt;/b&gt;"));

    const auto index = doc.Index();
    // Index keys are lower case, so the keyword "Two" is found under "two"; the values are
    // positions in doc.topics.
    EXPECT_EQ(index.value("two"), QList<int>({0}));
    EXPECT_EQ(index.value("second"), QList<int>({1}));  // titles are keywords too
}

TEST(HelpDocumentTest, ShippedHelpCoversTheCommandsAndTheLimitsOfOverwriting) {
    const std::optional<HelpDocument> doc = HelpDocument::Load(ShippedHelpFile());
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->title, "Tarnwheel Help");
    QStringList titles;
    for (const HelpTopic& topic : doc->topics) {
        titles.append(topic.title);
        EXPECT_FALSE(topic.blocks.isEmpty()) << topic.title.toStdString();
        EXPECT_FALSE(topic.keywords.isEmpty()) << topic.title.toStdString();
    }
    for (const char* wanted : {"Welcome to Tarnwheel", "Selecting files for processing",
                               "Encrypting and decrypting files", "Passwords and key files",
                               "Engines and formats in brief", "Destroying files",
                               "What overwriting can and cannot do", "The editor"}) {
        EXPECT_TRUE(titles.contains(wanted)) << wanted;
    }
    const int limits = int(titles.indexOf("What overwriting can and cannot do"));
    // indexOf gives -1 for an absent title, which must not reach the subscript below.
    ASSERT_GE(limits, 0);
    // Lower-casing the text lets a subject match at the start of a sentence too.
    const QString text = doc->topics[limits].blocks.join('\n').toLower();
    for (const char* subject :
         {"copy-on-write", "journal", "flash", "wear levelling", "snapshots", "backups"}) {
        EXPECT_TRUE(text.contains(subject)) << subject;
    }
}

TEST_F(HelpViewerTest, ContentsListsTheTopicsAndShowsTheFirst) {
    HelpViewer viewer("Tarnwheel v1.51");
    ASSERT_TRUE(viewer.ShowContents(ShippedHelpFile()));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.windowTitle(), "Tarnwheel Help");
    EXPECT_EQ(viewer.Tabs()->currentIndex(), 0);
    // Eight is the number of titles the shipped-help test asks for; further topics may be added
    // without touching this check.
    EXPECT_GE(viewer.ContentsList()->count(), 8);
    EXPECT_EQ(viewer.ShownTitle(), "Welcome to Tarnwheel");
    // Selecting a row is enough to show its topic, no activation needed; the shown title must
    // follow the list.
    viewer.ContentsList()->setCurrentRow(3);
    EXPECT_EQ(viewer.ShownTitle(), viewer.ContentsList()->item(3)->text());
}

TEST_F(HelpViewerTest, KeywordSearchFindsTopicsAsTheUserTypes) {
    HelpViewer viewer("Tarnwheel v1.51");
    // An empty search word opens the search tab with no keyword chosen, which gives the typing
    // below a known start.
    viewer.Search(ShippedHelpFile().toStdString(), "");
    EXPECT_EQ(viewer.Tabs()->currentIndex(), 1);
    EXPECT_EQ(viewer.KeywordList()->currentItem(), nullptr);
    viewer.KeywordEdit()->setText("wear");
    ASSERT_NE(viewer.KeywordList()->currentItem(), nullptr);
    EXPECT_EQ(viewer.KeywordList()->currentItem()->text(), "wear levelling");
    EXPECT_EQ(viewer.ShownTitle(), "What overwriting can and cannot do");
    // Only matching keywords stay in the list.
    for (int i = 0; i < viewer.KeywordList()->count(); ++i) {
        QListWidgetItem* item = viewer.KeywordList()->item(i);
        // Keywords that do not match stay in the list as hidden items, so count() still includes
        // them and each item's hidden flag is compared.
        EXPECT_EQ(item->isHidden(), !item->text().contains("wear")) << item->text().toStdString();
    }
}

TEST_F(HelpViewerTest, HowToUseIsTheEnginesOwnPage) {
    HelpViewer viewer("Tarnwheel v1.51");
    viewer.HowToUse();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.ShownTitle(), "How to Use Help");
    EXPECT_TRUE(viewer.ShownText().contains("Search"));
}

// Uses no fixture, since this test does not need the shipped file.
TEST(HelpEngineTest, MissingHelpFileIsReportedByTheEngine) {
    HelpViewer viewer("Tarnwheel v1.51");
    QString title, text;
    // Armed before the call, because ShowContents does not return while the warning is open; the
    // handler has to close it.
    auto ran = test::WhenModalShows([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
        modal->close();
    });
    EXPECT_FALSE(viewer.ShowContents("/nonexistent/Tarnwhel.hlp"));
    ASSERT_TRUE(*ran);
    EXPECT_EQ(title, "Tarnwheel v1.51");
    EXPECT_EQ(text, "Cannot open the help file \"/nonexistent/Tarnwhel.hlp\".");
    // After a failed load the viewer must not be left open as an empty window.
    EXPECT_FALSE(viewer.isVisible());
}

}  // namespace
}  // namespace tw::gui
