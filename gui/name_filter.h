#pragma once

#include <QString>

namespace tw::gui {

// One filter entry as QFileDialog takes it, "Key (*.key)". The patterns are
// the system's, several joined by ";"; "*.*" becomes "*", since for
// QFileDialog "*.*" would leave out the names without a dot.
QString QtNameFilter(const QString& name, const QString& patterns);

}  // namespace tw::gui
