#include "ui/FileDialogs.h"

#include <QFile>
#include <QFileDialog>

namespace rorizu::ui {

QString CaseInsensitivePattern(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

QString FilterOf(const QString& label, const QStringList& patterns)
{
    QStringList cased;
    for (const auto& p : patterns) cased << CaseInsensitivePattern(p);
    return label + QStringLiteral(" (") + cased.join(QLatin1Char(' ')) + QLatin1Char(')');
}

std::optional<std::string> Ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& filter,
                               QString& remembered, QString* chosenFilter = nullptr)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!remembered.isEmpty()) dialog.selectFile(remembered);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    remembered = dialog.selectedFiles().first();
    if (chosenFilter) *chosenFilter = dialog.selectedNameFilter();
    return QFile::encodeName(remembered).toStdString();
}

}  // namespace

const std::vector<std::string>& SoundFileExtensions()
{
    static const std::vector<std::string> extensions{"mp3", "mid", "midi", "wav", "wma", "wmv"};
    return extensions;
}

std::optional<std::string> AskSoundFile(QWidget* parent)
{
    static QString last;
    static const QString filter = [] {
        QStringList patterns;
        for (const std::string& extension : SoundFileExtensions())
            patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        return FilterOf(QStringLiteral("Звуковые файлы"), patterns);
    }();
    return Ask(parent, QFileDialog::AcceptOpen, filter, last);
}

std::optional<std::string> AskPlaylistToSave(QWidget* parent)
{
    static QString last;
    const QString m3u8 = FilterOf(QStringLiteral("M3U8"), {QStringLiteral("*.m3u8")});
    QString chosenFilter;
    std::optional<std::string> name =
        Ask(parent, QFileDialog::AcceptSave,
            FilterOf(QStringLiteral("Лист воспроизведения"), {QStringLiteral("*.pls")}) + QStringLiteral(";;") + m3u8,
            last, &chosenFilter);
    // Under the M3U8 filter a name without its extension gets it, as the first filter's gets ".pls".
    if (name && chosenFilter == m3u8 &&
        !QString::fromStdString(*name).endsWith(QStringLiteral(".m3u8"), Qt::CaseInsensitive))
        *name += ".m3u8";
    return name;
}

std::optional<std::string> AskPlaylistToLoad(QWidget* parent)
{
    static QString last;
    return Ask(parent, QFileDialog::AcceptOpen,
               FilterOf(QStringLiteral("Лист воспроизведения"), {QStringLiteral("*.pls"), QStringLiteral("*.m3u"),
                                                                 QStringLiteral("*.m3u8"), QStringLiteral("*.xspf")}),
               last);
}

}  // namespace rorizu::ui
