#include "ui/Fonts.h"

#include <QStringList>

namespace rorizu::ui {

void InstallFontSubstitutes()
{
    // Liberation Sans runs within a pixel or two of Tahoma's widths at 11 px, so texts end where
    // the layout expects them; DejaVu Sans stands in when it is missing.
    const QStringList free = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    for (const char* name : {"Tahoma", "MS Sans Serif", "Microsoft Sans Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(name), free);
}

QFont SkinFont(const QString& family, int pixelHeight)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    return font;
}

}  // namespace rorizu::ui
