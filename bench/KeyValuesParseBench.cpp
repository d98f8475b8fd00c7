// Parse speed of Steam's two KeyValues forms, on the largest real files and on
// generated 20 MB files, against a plain pass over the same bytes; and one local
// snapshot scan of an installation with 1,000 games, generated and real-shaped.
//
// Run with repetitions and quote the best and the median, e.g.
//     bench_keyvalues_parse --benchmark_repetitions=5 --benchmark_filter='Binary|Text'
// A 20 MB parse takes one iteration, so a single run times only the first parse in a
// fresh process: that one also pays the page faults for the tree's memory (about 110 MB
// for the generated binary file), which the later repetitions find already mapped.
// The comparison with Debian's python3-vdf runs this bench and python3-vdf on the same
// bytes and prints the figures side by side:
//     /usr/bin/python3 bench/vdf_python_compare.py --build build-rel
#include "app/steam/local/AchievementSchema.h"
#include "app/steam/local/BinaryKeyValuesParser.h"
#include "app/steam/local/KeyValue.h"
#include "app/steam/local/LocalGameAchievements.h"
#include "app/steam/local/LocalSnapshotBuilder.h"
#include "app/steam/local/TextVdfParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>

using namespace kestrovin;

namespace {

QString realSteamDir()
{
    const QString fromEnvironment = qEnvironmentVariable("KESTROVIN_REAL_STEAM_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(KESTROVIN_REAL_STEAM_DIR) : fromEnvironment;
}

QByteArray readReal(const char* relative)
{
    QFile file(realSteamDir() + QLatin1Char('/') + QLatin1String(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", relative);
    return file.readAll();
}

void appendCString(QByteArray& out, const QByteArray& text)
{
    out += text;
    out += '\0';
}

void appendInt32(QByteArray& out, qint32 value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

// A schema-shaped binary file of about the given size: many stats with achievement bits
// holding display names in a few languages.
QByteArray generatedBinary(qsizetype targetBytes)
{
    QByteArray out;
    out += char(0);
    appendCString(out, "440");
    out += char(0);
    appendCString(out, "stats");
    for (int stat = 0; out.size() < targetBytes; ++stat) {
        out += char(0);
        appendCString(out, QByteArray::number(stat));
        out += char(0);
        appendCString(out, "bits");
        for (int bit = 0; bit < 32; ++bit) {
            out += char(0);
            appendCString(out, QByteArray::number(bit));
            out += char(1);
            appendCString(out, "name");
            appendCString(out, "ACH_" + QByteArray::number(stat * 32 + bit));
            out += char(2);
            appendCString(out, "bit");
            appendInt32(out, bit);
            out += char(0);
            appendCString(out, "display");
            out += char(0);
            appendCString(out, "name");
            for (const char* language : {"english", "german", "french", "russian"}) {
                out += char(1);
                appendCString(out, language);
                appendCString(out, QByteArray("Achievement title in ") + language);
            }
            out += char(8);
            out += char(1);
            appendCString(out, "hidden");
            appendCString(out, "0");
            out += char(1);
            appendCString(out, "icon");
            appendCString(out, "9f60ea3c56b4ab248ab598bbd62568b953116301.jpg");
            out += char(8); // display
            out += char(8); // bit
        }
        out += char(8); // bits
        out += char(1);
        appendCString(out, "type");
        appendCString(out, "4");
        out += char(8); // stat
    }
    out += QByteArray(3, char(8)); // "stats", "440", the root
    return out;
}

// A localconfig-shaped text file of about the given size.
QByteArray generatedText(qsizetype targetBytes)
{
    QByteArray out = "\"UserLocalConfigStore\"\n{\n\t\"Software\"\n\t{\n\t\t\"Valve\"\n\t\t{\n\t\t\t\"Steam\"\n\t\t\t{\n"
                     "\t\t\t\t\"apps\"\n\t\t\t\t{\n";
    for (int app = 10; out.size() < targetBytes; ++app) {
        out += "\t\t\t\t\t\"" + QByteArray::number(app) + "\"\n\t\t\t\t\t{\n";
        out += "\t\t\t\t\t\t\"LastPlayed\"\t\t\"1706249167\"\n";
        out += "\t\t\t\t\t\t\"Playtime\"\t\t\"" + QByteArray::number(app % 9000) + "\"\n";
        out += "\t\t\t\t\t\t\"cloud\"\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\t\"last_sync_state\"\t\t\"synchronized\"\n"
               "\t\t\t\t\t\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\\\\userdata\"\n\t\t\t\t\t\t}\n";
        out += "\t\t\t\t\t}\n";
    }
    out += "\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    return out;
}

void setBytes(benchmark::State& state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["file_bytes"] = double(bytes);
}

void binaryParse(benchmark::State& state, const QByteArray& data)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseBinaryKeyValues(data));
    setBytes(state, data.size());
}

void textParse(benchmark::State& state, const QByteArray& data)
{
    const QString text = QString::fromUtf8(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseTextVdf(text));
    setBytes(state, data.size());
}

// The floor: one look at every byte (the text as decoded UTF-16 units, as the parser sees it).
void plainPassBytes(benchmark::State& state, const QByteArray& data)
{
    for (auto _ : state) {
        unsigned sum = 0;
        for (char c : data)
            sum += (unsigned char)c == 0 ? 1 : 0;
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, data.size());
}

void plainPassText(benchmark::State& state, const QByteArray& data)
{
    const QString text = QString::fromUtf8(data);
    for (auto _ : state) {
        unsigned sum = 0;
        for (QChar c : text)
            sum += c == u'"' ? 1 : 0;
        benchmark::DoNotOptimize(sum);
    }
    setBytes(state, data.size());
}

const QByteArray& realSchema()
{
    static const QByteArray data = readReal("schema-bin/RohanDreyer-Rohan/UserGameStatsSchema_730.bin");
    return data;
}
const QByteArray& realLibraryFolders()
{
    static const QByteArray data = readReal("vdf/perXautomatik-win-dotfiles/libraryfolders.vdf");
    return data;
}
const QByteArray& realLocalConfig()
{
    static const QByteArray data = readReal("vdf/AndreyPepper-steam/localconfig.excerpt.vdf");
    return data;
}
const QByteArray& bigBinary()
{
    static const QByteArray data = generatedBinary(20 * 1024 * 1024);
    return data;
}
const QByteArray& bigText()
{
    static const QByteArray data = generatedText(20 * 1024 * 1024);
    return data;
}

void BM_BinaryRealSchema730(benchmark::State& s) { binaryParse(s, realSchema()); }
void BM_BinaryGenerated20MB(benchmark::State& s) { binaryParse(s, bigBinary()); }
void BM_TextRealLibraryFolders(benchmark::State& s) { textParse(s, realLibraryFolders()); }
void BM_TextRealLocalConfig(benchmark::State& s) { textParse(s, realLocalConfig()); }
void BM_TextGenerated20MB(benchmark::State& s) { textParse(s, bigText()); }
void BM_PlainPassRealSchema730(benchmark::State& s) { plainPassBytes(s, realSchema()); }
void BM_PlainPassBinary20MB(benchmark::State& s) { plainPassBytes(s, bigBinary()); }
void BM_PlainPassTextRealLibraryFolders(benchmark::State& s) { plainPassText(s, realLibraryFolders()); }
void BM_PlainPassText20MB(benchmark::State& s) { plainPassText(s, bigText()); }

// Every real schema and stats file, read into memory once.
const QList<QByteArray>& realBinarySet()
{
    static const QList<QByteArray> files = [] {
        QList<QByteArray> files;
        QStringList paths;
        QDirIterator it(realSteamDir() + QStringLiteral("/schema-bin"), {QStringLiteral("*.bin")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(path));
            files << file.readAll();
        }
        return files;
    }();
    return files;
}

qint64 bytesOf(const QList<QByteArray>& files)
{
    return std::accumulate(files.begin(), files.end(), qint64(0),
                           [](qint64 sum, const QByteArray& data) { return sum + data.size(); });
}

// Each real schema and stats file parsed once per iteration.
void BM_BinaryRealSet(benchmark::State& state)
{
    const QList<QByteArray>& files = realBinarySet();
    for (auto _ : state) {
        for (const QByteArray& data : files)
            benchmark::DoNotOptimize(parseBinaryKeyValues(data));
    }
    state.SetBytesProcessed(state.iterations() * bytesOf(files));
    state.counters["files"] = double(files.size());
}

// What the local snapshot does with the same files: the streamed counts, no tree.
void BM_CountRealSet(benchmark::State& state)
{
    const QList<QByteArray>& files = realBinarySet();
    for (auto _ : state) {
        for (const QByteArray& data : files) {
            benchmark::DoNotOptimize(countAchievementsInSchema(data));
            benchmark::DoNotOptimize(countRecordedUnlocks(data));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytesOf(files));
}

// One game's local read as the game page asks for it: the real 730 schema (parsed once
// for its entries and its bit names) and a real stats file of that game.
void BM_LocalGameRead730(benchmark::State& state)
{
    const QString statsDir = realSteamDir() + QStringLiteral("/schema-bin/RohanDreyer-Rohan");
    for (auto _ : state) {
        const LocalGameAchievements read = LocalGameAchievements::read(statsDir, 439809366, 730, QStringLiteral("english"));
        if (!read.schema || read.unlockTimes.isEmpty())
            state.SkipWithError("730 not read");
        benchmark::DoNotOptimize(read);
    }
}

BENCHMARK(BM_BinaryRealSchema730);
BENCHMARK(BM_LocalGameRead730)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BinaryRealSet);
BENCHMARK(BM_CountRealSet);
BENCHMARK(BM_PlainPassRealSchema730);
BENCHMARK(BM_BinaryGenerated20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPassBinary20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRealLibraryFolders);
BENCHMARK(BM_TextRealLocalConfig);
BENCHMARK(BM_PlainPassTextRealLibraryFolders);
BENCHMARK(BM_TextGenerated20MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPassText20MB)->Unit(benchmark::kMillisecond);

// An installation with 1,000 installed games, each with a schema of 32 achievements and
// a stats file of the most recent account.
class Installation {
public:
    Installation()
    {
        m_steam = m_dir.path() + QStringLiteral("/Steam");
        write(QStringLiteral("config/loginusers.vdf"),
              "\"users\"\n{\n\t\"76561197960266184\"\n\t{\n\t\t\"MostRecent\"\t\t\"1\"\n\t}\n}\n");
        const QByteArray schemaTail = generatedBinary(1).mid(QByteArray("\0" "440\0", 5).size());
        for (int i = 0; i < 1000; ++i) {
            const int appId = 1000 + i;
            write(QStringLiteral("steamapps/appmanifest_%1.acf").arg(appId),
                  "\"AppState\"\n{\n\t\"appid\"\t\t\"" + QByteArray::number(appId) + "\"\n\t\"name\"\t\t\"Game "
                      + QByteArray::number(appId) + "\"\n\t\"installdir\"\t\t\"Game" + QByteArray::number(appId)
                      + "\"\n\t\"LastPlayed\"\t\t\"1706249167\"\n}\n");
            QByteArray schema;
            schema += char(0);
            appendCString(schema, QByteArray::number(appId));
            schema += schemaTail;
            write(QStringLiteral("appcache/stats/UserGameStatsSchema_%1.bin").arg(appId), schema);
            QByteArray stats;
            stats += char(0);
            appendCString(stats, "cache");
            stats += char(0);
            appendCString(stats, "0");
            stats += char(0);
            appendCString(stats, "AchievementTimes");
            for (int bit = 0; bit < 16; ++bit) {
                stats += char(2);
                appendCString(stats, QByteArray::number(bit));
                appendInt32(stats, 1700000000 + bit);
            }
            stats += QByteArray(4, char(8));
            write(QStringLiteral("appcache/stats/UserGameStats_456_%1.bin").arg(appId), stats);
        }
    }

    QString steamDir() const { return m_steam; }

private:
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_steam + QLatin1Char('/') + relative;
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }

    QTemporaryDir m_dir;
    QString m_steam;
};

void BM_BuildLocalSnapshot1000Games(benchmark::State& state)
{
    static Installation installation;
    for (auto _ : state) {
        const LocalSteamSnapshot snapshot = buildLocalSnapshot(installation.steamDir(), 0);
        if (snapshot.installedGames.size() != 1000 || snapshot.statsFiles.size() != 1000)
            state.SkipWithError("snapshot incomplete");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_BuildLocalSnapshot1000Games)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// An installation shaped like a real one, written by python3-vdf rather than by this
// bench: 1,000 games over two libraries, each with a real manifest, a real schema (many
// small achievements) and a real stats file of the most recent account (see
// make_real_shaped_installation.py). KESTROVIN_REAL_SHAPED_INSTALLATION names one made
// before; otherwise the script writes one into a temporary folder.
class RealShapedInstallation {
public:
    RealShapedInstallation()
    {
        QString target = qEnvironmentVariable("KESTROVIN_REAL_SHAPED_INSTALLATION");
        if (target.isEmpty()) {
            target = m_dir.path();
            QProcess script;
            script.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(KESTROVIN_BENCH_DIR "/make_real_shaped_installation.py"), target,
                          QStringLiteral("1000"), realSteamDir()});
            if (!script.waitForFinished(600000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
                qFatal("make_real_shaped_installation.py failed: %s", script.readAllStandardError().constData());
        }
        m_steam = target + QStringLiteral("/Steam");
    }

    QString steamDir() const { return m_steam; }

private:
    QTemporaryDir m_dir;
    QString m_steam;
};

} // namespace

void BM_BuildLocalSnapshot1000RealShapedGames(benchmark::State& state)
{
    static RealShapedInstallation installation;
    for (auto _ : state) {
        const LocalSteamSnapshot snapshot = buildLocalSnapshot(installation.steamDir(), 0);
        if (snapshot.installedGames.size() != 1000 || snapshot.schemaAchievementCounts.size() != 1000
            || snapshot.statsFiles.size() != 1000)
            state.SkipWithError("snapshot incomplete");
        benchmark::DoNotOptimize(snapshot);
    }
}
// Real time: the scan waits on the disk (the page cache, once warm).
BENCHMARK(BM_BuildLocalSnapshot1000RealShapedGames)->Unit(benchmark::kMillisecond)->UseRealTime();
