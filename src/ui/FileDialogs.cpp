/*
 * Builds the name filters of the sound file and playlist dialogs, runs those dialogs modally and
 * hands back the chosen path in the file system's own encoding, or nothing on cancel. Each public
 * question composes its filter text with FilterOf and passes it to Ask, the one place that sets up
 * and runs a dialog. Each question keeps its own remembered path for the life of the process,
 * which Ask reads before the dialog and updates after it.
 */
#include "ui/FileDialogs.h"

#include <QFile>
#include <QFileDialog>

#include "platform/SoundFormats.h"

namespace rorizu::ui {

QString CaseInsensitivePattern(const QString& pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Digits, "*", "." and letters without case stay single, so "*.m3u8" becomes
        // "*.[mM]3[uU]8".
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

// The caller owns both outputs: a cancelled dialog leaves `remembered` and `chosenFilter` as they
// were, so the filter means something only when a path is returned.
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

std::optional<std::string> AskSoundFile(QWidget* parent)
{
    static QString last;
    // Two filters in one string, as the dialog takes them: ";;" between them.
    static const QString filters = [] {
        // A format marked firstFilter puts its patterns in both lists, so the second filter covers
        // all that the first one does.
        QStringList first, all;
        for (const SoundFormat& format : SoundFormats()) {
            for (const std::string_view extension : format.extensions) {
                const QString pattern = QStringLiteral("*.") + QString::fromUtf8(extension);
                if (format.firstFilter) first << pattern;
                all << pattern;
            }
        }
        return FilterOf(QStringLiteral("Звуковые файлы"), first) + QStringLiteral(";;") +
               FilterOf(QStringLiteral("Все звуковые файлы"), all);
    }();
    return Ask(parent, QFileDialog::AcceptOpen, filters, last);
}

std::optional<std::string> AskPlaylistToSave(QWidget* parent)
{
    static QString last;
    // Kept as one string because the chosen filter is compared with it whole: text built
    // differently for the dialog would never match.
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
    // Separate from the save dialog's path, so saving a playlist does not move where loading
    // starts.
    static QString last;
    return Ask(parent, QFileDialog::AcceptOpen,
               FilterOf(QStringLiteral("Лист воспроизведения"), {QStringLiteral("*.pls"), QStringLiteral("*.m3u"),
                                                                 QStringLiteral("*.m3u8"), QStringLiteral("*.xspf")}),
               last);
}

}  // namespace rorizu::ui
