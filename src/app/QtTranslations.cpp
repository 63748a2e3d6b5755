#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace rorizu {

void InstallQtTranslations()
{
    // "qt" is the catalogue that loads Qt's modules' own (qtbase_ru.qm among them).
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    // Kept as long as the application, which owns it from here.
    translator.release()->setParent(QCoreApplication::instance());
}

}  // namespace rorizu
