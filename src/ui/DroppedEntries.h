#pragma once
#include <QMimeData>
#include <string>
#include <vector>

namespace rorizu::ui {

// The entries a drop or the clipboard holds: local files (a "file:" address's bytes, as the command
// line decodes them) and http(s) addresses, from a list of addresses or from plain text with one
// on each line (a browser's address bar, a chat). Nothing when it holds anything else, or another
// scheme: such a drop is refused as a whole.
std::vector<std::string> EntriesFromMimeData(const QMimeData* data);

}  // namespace rorizu::ui
