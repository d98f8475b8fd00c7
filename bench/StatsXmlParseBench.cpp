// Read speed of a Community stats page: the largest real page (446 achievements) and a
// generated page with 5,000 achievements. Goal: under 20 ms for 5,000.
// A hostile page of 32,000 distinct element names reads within 3x of a page of the same
// size that repeats one name.
#include "app/steam/online/SteamCommunityPageClient.h"
#include "app/steam/online/XmlSubsetReader.h"

#include <QFile>

#include <benchmark/benchmark.h>

using namespace kestrovin;

namespace {

// The generated page's steamID64 holds this same id.
const QString steamId = QStringLiteral("76561197985077150");

QString realPage(const char* relative)
{
    // The environment variable, when set, takes precedence over the folder compiled into the
    // build.
    const QString fromEnvironment = qEnvironmentVariable("KESTROVIN_REAL_STEAM_DIR");
    const QString folder = fromEnvironment.isEmpty() ? QStringLiteral(KESTROVIN_REAL_STEAM_DIR) : fromEnvironment;
    QFile file(folder + QLatin1Char('/') + QLatin1String(relative));
    // qFatal ends the run when the page cannot be read, so no benchmark runs on missing input.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", relative);
    return QString::fromUtf8(file.readAll());
}

// A page shaped like Steam's: CDATA names and icons, every third achievement unlocked.
QString generatedPage(int count)
{
    QString page = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><playerstats>\r\n"
                                  "\t<privacyState>public</privacyState>\r\n"
                                  "\t<game><gameLink><![CDATA[https://steamcommunity.com/app/440]]></gameLink></game>\r\n"
                                  "\t<player><steamID64>76561197985077150</steamID64></player>\r\n\t<achievements>\r\n");
    // Every third achievement is unlocked (i % 3 == 0), so 5,000 give 1,667 unlocked ones, and
    // only those get an unlockTimestamp element.
    for (int i = 0; i < count; ++i) {
        const bool unlocked = i % 3 == 0;
        // The first arg fills %1 with the closed flag and the second fills every %2 with i, so one
        // index names the icons, name, apiname and description.
        page += QStringLiteral("\t\t<achievement closed=\"%1\">\r\n"
                               "\t\t\t<iconClosed><![CDATA[https://cdn.example/apps/440/ACH_%2.jpg]]></iconClosed>\r\n"
                               "\t\t\t<iconOpen><![CDATA[https://cdn.example/apps/440/ACH_%2_BW.jpg]]></iconOpen>\r\n"
                               "\t\t\t<name><![CDATA[Achievement number %2]]></name>\r\n"
                               "\t\t\t<apiname><![CDATA[ACH_%2]]></apiname>\r\n"
                               "\t\t\t<description><![CDATA[Do the thing number %2 without dying once]]></description>\r\n")
                    .arg(unlocked ? 1 : 0)
                    .arg(i);
        if (unlocked)
            page += QStringLiteral("\t\t\t<unlockTimestamp>%1</unlockTimestamp>\r\n").arg(1'300'000'000 + i);
        page += QStringLiteral("\t\t</achievement>\r\n");
    }
    page += QStringLiteral("\t</achievements>\r\n</playerstats>");
    return page;
}

// Any answer that is not a public list, or whose achievement count is not the expected one, marks
// the run as failed.
void parsePage(benchmark::State& state, const QString& page, qsizetype expected)
{
    for (auto _ : state) {
        const CommunityAnswer answer = SteamCommunityPageClient::parseStatsXml(page, steamId, 440);
        const auto* list = std::get_if<CommunityPublicList>(&answer);
        if (!list || list->achievements.size() != expected)
            state.SkipWithError("the page was not read as a public list");
        benchmark::DoNotOptimize(answer);
    }
    // Bytes processed count the UTF-16 text, two bytes per QChar, for every iteration.
    state.SetBytesProcessed(state.iterations() * page.size() * qsizetype(sizeof(QChar)));
}

void BM_ParseRealTf2Page(benchmark::State& state)
{
    // Being static, the page is read from disk once, not on each run of the benchmark.
    static const QString page = realPage("community-xml/koraktor-steam-condenser-java/gutomaia-tf2.xml");
    parsePage(state, page, 446);
}
BENCHMARK(BM_ParseRealTf2Page)->Unit(benchmark::kMillisecond);

void BM_ParseGeneratedPage5000(benchmark::State& state)
{
    static const QString page = generatedPage(5000);
    parsePage(state, page, 5000);
}
BENCHMARK(BM_ParseGeneratedPage5000)->Unit(benchmark::kMillisecond);

// Where the time goes: the element tree alone, by the fast reader and by QXmlStreamReader.
void BM_TreeOfGeneratedPage5000(benchmark::State& state)
{
    static const QString page = generatedPage(5000);
    for (auto _ : state) {
        // The fast reader returns no tree when it gives up on the page, which marks the run as
        // failed.
        std::optional<XmlElementTree> tree = XmlSubsetReader::read(page);
        if (!tree)
            state.SkipWithError("the fast reader gave up on the page");
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_TreeOfGeneratedPage5000)->Unit(benchmark::kMillisecond);

void BM_StreamReaderTreeOfGeneratedPage5000(benchmark::State& state)
{
    static const QString page = generatedPage(5000);
    for (auto _ : state) {
        QString error;
        // The stream reader is timed on the same page, for comparison with the fast reader.
        std::optional<XmlElementTree> tree = XmlElementTree::parseWithStreamReader(page, error);
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_StreamReaderTreeOfGeneratedPage5000)->Unit(benchmark::kMillisecond);

// 32,000 empty elements under one root, each named "e" and five digits: all named apart,
// or all with the first name. Both pages have the same length.
QString pageOfNames(bool distinct)
{
    constexpr int count = 32'000;
    QString page = QStringLiteral("<page>");
    // Each element "<e" + five digits + "/>" is 9 characters, so 32,000 of them take 288,000, plus
    // 13 for "<page>" and "</page>": the exact length, reserved once.
    page.reserve(count * 9 + 13);
    for (int i = 0; i < count; ++i)
        page += QStringLiteral("<e%1/>").arg(distinct ? i : 0, 5, 10, QLatin1Char('0'));
    return page + QStringLiteral("</page>");
}

void readTree(benchmark::State& state, const QString& page)
{
    for (auto _ : state) {
        QString error;
        // Uses XmlElementTree::parse, not the fast reader or the stream reader timed above.
        std::optional<XmlElementTree> tree = XmlElementTree::parse(page, error);
        if (!tree)
            state.SkipWithError("the page was not read");
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(state.iterations() * page.size() * qsizetype(sizeof(QChar)));
}

// Paired with the repeated-name page below; the two differ only in how many distinct names they
// hold.
void BM_TreeOf32000DistinctNames(benchmark::State& state)
{
    static const QString page = pageOfNames(true);
    readTree(state, page);
}
BENCHMARK(BM_TreeOf32000DistinctNames)->Unit(benchmark::kMillisecond);

void BM_TreeOf32000RepeatedNames(benchmark::State& state)
{
    static const QString page = pageOfNames(false);
    readTree(state, page);
}
BENCHMARK(BM_TreeOf32000RepeatedNames)->Unit(benchmark::kMillisecond);

} // namespace

// BENCHMARK_MAIN provides main; no Qt application object is created for these runs.
BENCHMARK_MAIN();
