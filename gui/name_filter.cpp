/*
 * Builds one QFileDialog filter entry from a pattern list: "Text" with "*.txt;*.*" gives "Text
 * (*.txt *)".
 */
#include "gui/name_filter.h"

#include <QStringList>

namespace tw::gui {

QString QtNameFilter(const QString& name, const QString& patterns) {
    QStringList list = patterns.split(';', Qt::SkipEmptyParts);
    for (QString& pattern : list) {
        if (pattern == "*.*") pattern = "*";
    }
    return name + " (" + list.join(' ') + ")";
}

}  // namespace tw::gui
