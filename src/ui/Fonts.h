#pragma once
#include <QFont>
#include <QString>

namespace rorizu::ui {

// The windows name their fonts by the classic families ("Tahoma", "MS Sans Serif"); those do not
// exist on Linux, so every such name maps onto a free font with Cyrillic of near widths, at the same
// pixel height.
void InstallFontSubstitutes();

// A font by the family name the layout gives, at a pixel height.
QFont SkinFont(const QString& family, int pixelHeight);

}  // namespace rorizu::ui
