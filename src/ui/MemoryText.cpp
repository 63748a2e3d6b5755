/*
 * Formats memory figures for display, with the unit appended to each number.
 */
#include "ui/MemoryText.h"

#include <cmath>

namespace rorizu::ui {

QString TotalPhysText(std::uint64_t totalBytes, const QLocale& locale)
{
    // Rounds to the nearest kilobyte, halves upwards: 1536 bytes give 2.
    const auto kilobytes = static_cast<qulonglong>(std::llround(static_cast<double>(totalBytes) / 1024.0));
    QLocale grouped = locale;
    // A locale may arrive with separators switched off; the copy switches them back on.
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(kilobytes) + QStringLiteral(" КБ");
}

QString MemoryLoadText(std::uint32_t percent)
{
    return QStringLiteral("%1 %").arg(percent);
}

}  // namespace rorizu::ui
