#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

#include "PumpUntil.h"
#include "ui/FileDialogs.h"

// The Open button's dialog as the user meets it: Qt's own file dialog, its filters in their order,
// and what each of them shows of a folder of songs in many formats.

namespace rorizu {
namespace {

// The names the dialog's list shows of its folder, sorted: once they are `expected`, or as they
// stand when the wait gives up (the model reads the folder on a thread of its own).
QStringList ShownNames(QFileDialog& dialog, const QStringList& expected)
{
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
    if (!model) return {QStringLiteral("(no list view)")};
    QStringList names;
    test::PumpUntil([&] {
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->data(model->index(row, 0, root)).toString();
        names.sort();
        return names == expected;
    });
    return names;
}

TEST(OpenDialog, OffersTheFiveFormatsFirstThenEverySoundFileAndReturnsTheChosenOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name :
         {"a.mp3", "b.flac", "c.ogg", "d.opus", "e.m4a", "f.MID", "g.wv", "cover.jpg", "list.m3u", "list.pls"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList kFirst{"a.mp3", "f.MID"};
    const QStringList kAll{"a.mp3", "b.flac", "c.ogg", "d.opus", "e.m4a", "f.MID", "g.wv"};
    QStringList filters, first, all;
    bool seen = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen) return;
        seen = true;
        filters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        first = ShownNames(*dialog, kFirst);
        if (filters.size() > 1) {
            dialog->selectNameFilter(filters[1]);
            all = ShownNames(*dialog, kAll);
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("b.flac"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    driver.start(20);
    const std::optional<std::string> chosen = ui::AskSoundFile(nullptr);
    driver.stop();
    ASSERT_TRUE(seen) << "no file dialog came up";

    ASSERT_EQ(filters.size(), 2) << filters.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(filters[0], QStringLiteral("Звуковые файлы (*.[mM][pP]3 *.[mM][iI][dD] *.[mM][iI][dD][iI] "
                                         "*.[wW][aA][vV] *.[wW][mM][aA] *.[wW][mM][vV])"))
        << "the first filter is the player's own five formats, as ever";
    EXPECT_TRUE(filters[1].startsWith(QStringLiteral("Все звуковые файлы ("))) << filters[1].toStdString();
    EXPECT_EQ(first, kFirst);
    EXPECT_EQ(all, kAll) << "every sound file, no playlist, no picture";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QFile::encodeName(dir.filePath(QStringLiteral("b.flac"))).toStdString());
}

}  // namespace
}  // namespace rorizu
