/*
 * Tests how showcase PNGs are named and saved: slugs made from game names, base names carrying the
 * pixel size, the "Saved to" text, and saving with its folder fallbacks. The save test uses
 * FakeStandardDirs, so Downloads and the application-support folder lie under a test root. Each
 * save's outcome is read from the toasts on a root widget's ToastLayer.
 */
#include "app/ui/kit/StatusToast.h"
#include "app/ui/kit/ToastLayer.h"
#include "app/ui/showcase/SavePng.h"
#include "tests/support/Await.h"
#include "tests/support/FakeStandardDirs.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::await;

namespace {

// Each toast becomes "ok:" or "fail:" by tone, then its message, in the layer's order; the list is
// empty if `root` has no ToastLayer.
QStringList toastTexts(QWidget* root)
{
    QStringList texts;
    if (ToastLayer* layer = ToastLayer::of(root))
        for (StatusToast* toast : layer->toasts())
            texts << QStringLiteral("%1:%2").arg(toast->tone() == StatusTone::success ? "ok" : "fail", toast->message());
    return texts;
}

} // namespace

TEST(SavePngTest, SlugTable)
{
    // Slugs are lowercased; accented letters are dropped, and runs of other characters become one
    // underscore trimmed from both ends. An empty result becomes "game". The result is cut to 80
    // characters, so 79 y's plus " z" loses its trailing separator too.
    const QList<std::pair<QString, QString>> cases{
        {"Lantern Vale", "lantern_vale"},
        {QStringLiteral("Caf\u00e9 D\u00e9j\u00e0"), "caf_d_j"},
        {" -!- ", "game"},
        {"a -- b", "a_b"},
        {"", "game"},
        {QString(300, QLatin1Char('x')), QString(80, QLatin1Char('x'))},
        // Cut at 80 inside a run of separators: the cut end is trimmed too.
        {QString(79, QLatin1Char('y')) + " z", QString(79, QLatin1Char('y'))},
    };
    for (const auto& [text, slug] : cases)
        EXPECT_EQ(fileNameSlug(text), slug) << text.toStdString();
}

TEST(SavePngTest, BaseNames)
{
    EXPECT_EQ(collageBaseName(ShowcaseSize::uhd), "platinum_showcase_3840x2160");
    EXPECT_EQ(perfectGameCardBaseName("Lantern Vale"), "kestrovin_lantern_vale_1920x1080");
    EXPECT_EQ(savedToText("/x/y.png"), "Saved to /x/y.png");
}

TEST(SavePngTest, SavesToDownloadsElseApplicationSupportElseSaysItFailed)
{
    test::FakeStandardDirs dirs;
    QWidget root;
    new ToastLayer(&root);
    const QByteArray png("\x89PNG-bytes", 10);

    dirs.setDownloads(dirs.rootPath() + QStringLiteral("/Downloads"));
    // The millisecond value is appended to the base name, giving "<base>_<ms>.png".
    await(savePngToDownloads(&root, "kestrovin_a_1920x1080", png, 1765700000000));
    const QString inDownloads = dirs.downloadsPath() + "/kestrovin_a_1920x1080_1765700000000.png";
    QFile saved(inDownloads);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);
    // The success toast shows the path with native separators.
    EXPECT_EQ(toastTexts(&root).last(), "ok:" + savedToText(QDir::toNativeSeparators(inDownloads)));

    // Same millisecond again: one file, replaced.
    await(savePngToDownloads(&root, "kestrovin_a_1920x1080", QByteArray("second"), 1765700000000));
    EXPECT_EQ(QDir(dirs.downloadsPath()).entryList(QDir::Files).size(), 1);
    QFile replaced(inDownloads);
    ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
    EXPECT_EQ(replaced.readAll(), QByteArray("second"));

    // No Downloads folder: the application-support folder.
    dirs.setDownloads({});
    await(savePngToDownloads(&root, "platinum_showcase_1920x1080", png, 5));
    // With no Downloads folder, the file lands in the application-support folder under the same
    // naming.
    EXPECT_TRUE(QFile::exists(dirs.file("platinum_showcase_1920x1080_5.png")));

    // A folder that cannot be made: a danger toast, no throw.
    dirs.setKnown(dirs.rootPath() + QStringLiteral("/Blocked/Kestrovin"));
    // A file sits where the folder must be created, so the save fails; the failure is reported as
    // a fail toast, not thrown out of the task.
    dirs.blockFolderWithFile();
    EXPECT_NO_THROW(await(savePngToDownloads(&root, "platinum_showcase_1920x1080", png, 6)));
    EXPECT_EQ(toastTexts(&root).last(), "fail:Couldn't save the image. Try again.");
}
