#pragma once
#include <QLocale>
#include <QString>
#include <cstdint>

namespace rorizu::ui {

// The About window's figures: the total in kilobytes grouped by the locale ("524 288 КБ"), and the
// memory load ("7 %").
QString TotalPhysText(std::uint64_t totalBytes, const QLocale& locale);
QString MemoryLoadText(std::uint32_t percent);

}  // namespace rorizu::ui
