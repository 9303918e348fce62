/*
 * Turns a line-based help text into topics, a keyword index and HTML. Parse gathers lines into a
 * paragraph, and EndParagraph stores it in the current topic as one block joined by newlines.
 * TopicHtml relies on those newlines to split a list block into items again. A topic's position in
 * topics is the number that Index stores and TopicHtml takes.
 */
#include "gui/help_document.h"

#include <QFile>

namespace tw::gui {

namespace {

// With no lines waiting no block is added, so repeated blank lines leave no empty paragraphs.
void EndParagraph(HelpTopic* topic, QStringList* lines) {
    if (topic && !lines->isEmpty()) topic->blocks.append(lines->join('\n'));
    lines->clear();
}

}  // namespace

HelpDocument HelpDocument::Parse(const QString& text) {
    HelpDocument doc;
    HelpTopic* topic = nullptr;
    QStringList paragraph;
    const QStringList lines = text.split('\n');
    for (QString line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        // Skipped without ending the paragraph, so a # line in mid-paragraph does not split it.
        if (line.startsWith('#')) continue;
        if (line.startsWith("@title ")) {
            doc.title = line.mid(7).trimmed();
        } else if (line.startsWith("@topic ")) {
            // Must come before topic moves on, or the last paragraph would land in the new topic.
            EndParagraph(topic, &paragraph);
            doc.topics.append(HelpTopic{line.mid(7).trimmed(), {}, {}});
            // Taken afresh after each append, which may move the list's elements.
            topic = &doc.topics.last();
        } else if (line.startsWith("@keywords ")) {
            if (!topic) continue;
            for (const QString& k : line.mid(10).split(',', Qt::SkipEmptyParts)) {
                if (!k.trimmed().isEmpty()) topic->keywords.append(k.trimmed());
            }
        } else if (line.trimmed().isEmpty()) {
            EndParagraph(topic, &paragraph);
        } else if (topic) {
            // A list item begins a paragraph of its own kind: keep lists apart
            // from the text above them even without a blank line.
            const bool inList = !paragraph.isEmpty() && paragraph.first().startsWith("- ");
            const bool item = line.startsWith("- ") || (inList && line.startsWith(' '));
            if (!paragraph.isEmpty() && item != inList) EndParagraph(topic, &paragraph);
            paragraph.append(line);
        }
    }
    // The text may end without a blank line.
    EndParagraph(topic, &paragraph);
    return doc;
}

std::optional<HelpDocument> HelpDocument::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Parse(QString::fromUtf8(file.readAll()));
}

QMap<QString, QList<int>> HelpDocument::Index() const {
    QMap<QString, QList<int>> index;
    for (int i = 0; i < topics.size(); ++i) {
        QStringList words = topics[i].keywords;
        words.append(topics[i].title);
        for (const QString& word : words) {
            QList<int>& list = index[word.toLower()];
            // A keyword equal to the title apart from case would otherwise list the topic twice.
            if (!list.contains(i)) list.append(i);
        }
    }
    return index;
}

QString HelpDocument::TopicHtml(int index) const {
    if (index < 0 || index >= topics.size()) return {};
    const HelpTopic& topic = topics[index];
    QString html = "<h2>" + topic.title.toHtmlEscaped() + "</h2>";
    for (const QString& block : topic.blocks) {
        if (block.startsWith("- ")) {
            html += "<ul>";
            QString item;
            for (const QString& line : block.split('\n')) {
                if (line.startsWith("- ")) {
                    // An item is written once the next one starts, since continuation lines may
                    // still extend it; the last is written after the loop.
                    if (!item.isEmpty()) html += "<li>" + item.toHtmlEscaped() + "</li>";
                    item = line.mid(2).trimmed();
                } else {
                    item += ' ' + line.trimmed();  // an item continued on the next line
                }
            }
            if (!item.isEmpty()) html += "<li>" + item.toHtmlEscaped() + "</li>";
            html += "</ul>";
        } else {
            html += "<p>" + block.simplified().toHtmlEscaped() + "</p>";
        }
    }
    return html;
}

}  // namespace tw::gui
