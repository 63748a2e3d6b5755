#include "ui/Fonts.h"

namespace rorizu::ui {

namespace {
const QString kFreeFamily = QStringLiteral("DejaVu Sans");
}

void InstallFontSubstitutes()
{
    for (const char* name : {"Tahoma", "MS Sans Serif", "Microsoft Sans Serif"})
        QFont::insertSubstitution(QString::fromLatin1(name), kFreeFamily);
}

QFont DesignFont(const QString& family, int pixelHeight)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    return font;
}

}  // namespace rorizu::ui
