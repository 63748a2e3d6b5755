#pragma once
#include <QString>
#include <string_view>

namespace rorizu::ui {

// Characters shown of a name at most: far more than a row, a label or a title bar has room for.
inline constexpr qsizetype kShownChars = 1024;

// File-system bytes as the windows show them: UTF-8, or else Windows-1251 (NameAsUtf8), and cut after
// kShownChars characters with an ellipsis: laying a text out costs in step with its length (a
// playlist line of megabytes would freeze every repaint), and a name is only ever seen in part past
// that. What the player stores stays whole.
QString ShownText(std::string_view bytes);

}  // namespace rorizu::ui
