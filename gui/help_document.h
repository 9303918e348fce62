#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw::gui {

// One page of the help text.
struct HelpTopic {
    QString title;
    QStringList keywords;
    // Paragraphs in order; a paragraph whose lines start with "- " is a list.
    QStringList blocks;
};

// The help text, in the small line format of Tarnwhel.hlp:
//   @title Text          the help window's title (once, at the top)
//   @topic Title         begins a topic
//   @keywords a, b, c    search keywords of the current topic
//   # ...                a comment line, ignored
//   other lines          the topic's text; a blank line ends a paragraph,
//                        lines starting with "- " are list items
struct HelpDocument {
    QString title;
    QList<HelpTopic> topics;

    static HelpDocument Parse(const QString& text);
    // Reads and parses a help file; nothing when it cannot be read.
    static std::optional<HelpDocument> Load(const QString& path);

    // Every keyword (and every topic title) in lower case, with the topics it leads to.
    QMap<QString, QList<int>> Index() const;
    // The topic as rich text for the viewer, its own text escaped.
    QString TopicHtml(int topic) const;
};

}  // namespace tw::gui
