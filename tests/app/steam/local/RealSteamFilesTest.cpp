// Every file Steam wrote in the conformance set must parse.
#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/FormatError.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/TextVdfParser.h"
#include "tests/app/steam/local/KeyValuesTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrovin;

namespace {

using kestrovin::test::realSteamDir;

// Sorted, so failures name the files in a stable order.
QStringList filesUnder(const QString& folder)
{
    return test::realSteamFilesUnder(folder);
}

// A file that does not open fails the case and yields empty bytes.
QByteArray readAll(const QString& path)
{
    return test::readFileBytes(path);
}

} // namespace

TEST(RealSteamFiles, EveryTextVdfParses)
{
    const QStringList files = filesUnder(QStringLiteral("vdf"));
    // A lower bound, so a missing or misplaced conformance set fails instead of passing with no
    // files.
    ASSERT_GE(files.size(), 23);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        // A strict UTF-8 decoder: hasError stops the case for a file that is not valid UTF-8,
        // before its parse is judged.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(readAll(path));
        ASSERT_FALSE(decoder.hasError());
        KeyValueMap root;
        EXPECT_NO_THROW(root = parseTextVdf(text));
        EXPECT_EQ(root.size(), 1);
        // Checked before at(0), so an empty root stops the case instead of reading past the end.
        ASSERT_FALSE(root.isEmpty());
        EXPECT_TRUE(root.at(0).second.isMap());
    }
}

TEST(RealSteamFiles, EveryBinaryKeyValuesFileParses)
{
    const QStringList files = filesUnder(QStringLiteral("schema-bin"));
    // An exact count, so a file added to or lost from the set is noticed.
    ASSERT_EQ(files.size(), 26);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        KeyValueMap root;
        EXPECT_NO_THROW(root = parseBinaryKeyValues(readAll(path)));
        ASSERT_EQ(root.size(), 1);
        // A schema file has its app id as the only root key, matching the number in its name; the
        // other binary files have the root cache.
        const bool isSchema = path.contains(QStringLiteral("UserGameStatsSchema_"));
        if (isSchema)
            EXPECT_TRUE(path.endsWith(QStringLiteral("_") + root.at(0).first + QStringLiteral(".bin")));
        else
            EXPECT_EQ(root.at(0).first, QStringLiteral("cache"));
    }
}

TEST(RealSteamFiles, TextFactsReadOffTheFiles)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const KeyValueMap login = parseTextVdf(
        decoder(readAll(realSteamDir() + QStringLiteral("/vdf/Buxenus2k4-Buxenus/loginusers.vdf"))));
    const KeyValueMap* users = login.findMap(QStringLiteral("users"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->size(), 4);

    const KeyValueMap registry = parseTextVdf(
        decoder(readAll(realSteamDir() + QStringLiteral("/vdf/f00lHardy-SteamBackup/registry.vdf"))));
    // The lone unescaped backslash in "steamapps\sourcemods" keeps the letter behind it.
    QString sourceMods;
    // Held in a std::function so the lambda can call itself for each nested map; if the key
    // appears more than once, the last match wins.
    std::function<void(const KeyValueMap&)> findKey = [&](const KeyValueMap& map) {
        for (const auto& [key, value] : map) {
            if (key == QStringLiteral("SourceModInstallPath"))
                sourceMods = value.textForm();
            else if (const KeyValueMap* child = value.asMap())
                findKey(*child);
        }
    };
    findKey(registry);
    EXPECT_TRUE(sourceMods.endsWith(QStringLiteral("steamappssourcemods"))) << sourceMods.toStdString();
}
