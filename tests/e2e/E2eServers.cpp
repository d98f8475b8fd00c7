/*
 * Starts five fake HTTP servers on ports the system chooses and publishes those ports in the
 * KESTROVIN_E2E_PORTS environment variable. It then registers routes whose answers are built from
 * an E2eSteamHome. The Web API and Community handlers hold the home by reference and read it at
 * request time, so unlocks made later with unlockNext show in their answers. Store images,
 * achievement icons, content documents and the content index are built once, in the constructor.
 * unrouted and requestCount sum up afterwards what all five servers saw.
 */
#include "tests/e2e/E2eServers.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <stdexcept>

namespace kestrovin::test {

namespace {

// Compact form, used for every JSON body, including the content document whose hash becomes its
// tag.
QByteArray jsonBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Encodes a plain one-colour image in the given format, for the store and icon routes.
QByteArray imageBytes(const QColor& color, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One gzip member, as the content server seals a game's document.
QByteArray gzip(const QByteArray& plain)
{
    // A windowBits of 15 + 16 asks zlib for a gzip header and trailer around the deflate data.
    // deflate is called once with Z_FINISH, so out is sized from deflateBound with spare bytes. If
    // the output did not fit, deflate would not reach Z_STREAM_END, and this throws.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    // Trims the buffer to the bytes that deflate actually wrote.
    out.resize(qsizetype(stream.total_out));
    return out;
}

QString apiName(int index)
{
    // "ACH_0", "ACH_1", and so on; the Web API answers and content documents use these names,
    // while the Community page lower-cases them.
    return QStringLiteral("ACH_%1").arg(index);
}

// A rarity that differs by achievement so the distribution bar has every band.
double percentOf(const E2eGame& game, int index)
{
    // The value stays between 2 and 91. For example, app 410010 at index 2 gives 41001 + 46 =
    // 41047, and 41047 % 90 = 7, so the percentage is 9.0.
    return 2.0 + double((game.appId / 10 + index * 23) % 90);
}

// The curated tag of an achievement: one of each kind the triage sorts by.
QString tagOf(int index)
{
    static const QString tags[] = {QStringLiteral("story_guaranteed"), QStringLiteral("missable"), QStringLiteral("grind"),
                                   QStringLiteral("ng_plus"), QStringLiteral("coop")};
    // The tags cycle every five indices, so "missable" falls on indices 1, 6, 11 and so on.
    return tags[index % 5];
}

QByteArray cdata(const QString& text)
{
    return "<![CDATA[" + text.toUtf8() + "]]>";
}

// A Community stats page as steamcommunity.com writes it for "?xml=1": the envelope
// names the player and the game, and the API names are lower-cased.
QByteArray communityStatsXml(const E2eGame& game)
{
    // gameFriendlyName holds the app id as a number, and steamID64 is the home's fixed id.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><playerstats>\n"
                     "\t<privacyState>public</privacyState>\n\t<visibilityState>3</visibilityState>\n\t<game>\n"
                     "\t\t<gameFriendlyName>" + QByteArray::number(game.appId) + "</gameFriendlyName>\n"
                     "\t\t<gameName>" + cdata(game.name) + "</gameName>\n"
                     "\t\t<gameLink>" + cdata(QStringLiteral("https://steamcommunity.com/app/%1").arg(game.appId))
        + "</gameLink>\n\t</game>\n\t<player>\n\t\t<steamID64>" + QByteArray::number(E2eSteamHome::steamId)
        + "</steamID64>\n\t</player>\n\t<achievements>\n";
    for (int a = 0; a < game.achievements; ++a) {
        // The first `unlocked` achievements are closed, and only those carry an unlock timestamp,
        // taken from the game's unlockTime.
        const bool closed = a < game.unlocked;
        xml += "\t\t<achievement closed=\"" + QByteArray(closed ? "1" : "0") + "\">\n\t\t\t<name>"
            + cdata(QStringLiteral("%1 Deed %2").arg(game.name).arg(a + 1)) + "</name>\n\t\t\t<apiname>"
            + cdata(apiName(a).toLower()) + "</apiname>\n\t\t\t<description>"
            + cdata(QStringLiteral("Finish deed %1").arg(a + 1)) + "</description>\n";
        if (closed)
            xml += "\t\t\t<unlockTimestamp>" + QByteArray::number(game.unlockTime(a)) + "</unlockTimestamp>\n";
        xml += "\t\t</achievement>\n";
    }
    xml += "\t</achievements>\n</playerstats>";
    return xml;
}

// On a free port of the machine's choosing, so that two runs of the road may overlap.
std::unique_ptr<FakeHttpServer> serverFor(const char* name)
{
    try {
        // Any failure to start is rethrown with the server's name, so a failed start says which
        // server could not start.
        return std::make_unique<FakeHttpServer>(FakeHttpServer::Scheme::http);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("the fake ") + name + " server: " + error.what());
    }
}

} // namespace

// The members are initialised in declaration order, so the five servers start in this order before
// the ports are read below.
E2eServers::E2eServers(const E2eSteamHome& home)
    : m_home(home)
    , m_webApi(serverFor("Web API"))
    , m_community(serverFor("Community"))
    , m_cdn(serverFor("CDN"))
    , m_storeAssets(serverFor("store assets"))
    , m_content(serverFor("content"))
{
    // The end-to-end app library reads its services' ports from here when it starts.
    qputenv("KESTROVIN_E2E_PORTS", QStringLiteral("web_api=%1,community=%2,cdn=%3,store_assets=%4,content=%5")
                                       .arg(m_webApi->port())
                                       .arg(m_community->port())
                                       .arg(m_cdn->port())
                                       .arg(m_storeAssets->port())
                                       .arg(m_content->port())
                                       .toLatin1());
    // The same set of Web API routes is registered on both this server and the content server.
    serveWebApi(*m_webApi);
    // The session server relays the Web API calls that carry the player's id.
    serveWebApi(*m_content);

    int minted = 0;
    // minted is copied into a mutable lambda, so the count lives in the handler itself, and each
    // POST mints a new token: "e2e-1", then "e2e-2".
    m_content->on("POST", QStringLiteral("/session"), [minted](const RecordedHttpRequest&) mutable {
        ++minted;
        return FakeHttpAnswer::json(
            QStringLiteral(R"({"access_token":"e2e-%1","expires_in":3600})").arg(minted).toUtf8());
    });

    QJsonArray index;
    for (const E2eGame& game : home.games()) {
        const QString gamePath = QStringLiteral("/api/v1/games/%1").arg(game.appId);
        // Reports and requests for any home game are accepted with 201 and an empty object.
        m_content->on("POST", gamePath + QStringLiteral("/report"), FakeHttpAnswer::json("{}", 201));
        m_content->on("POST", gamePath + QStringLiteral("/request"), FakeHttpAnswer::json("{}", 201));

        // Store images: the header, capsule and hero named by the store items answer.
        const QColor tint = capsuleColor(game);
        const QString assets = QStringLiteral("/store_item_assets/steam/apps/%1/").arg(game.appId);
        // These images are served for every game whatever its flags; GetItems decides whether a
        // client learns their names.
        m_storeAssets->on("GET", assets + QStringLiteral("header.jpg"),
                          FakeHttpAnswer::bytes(imageBytes(headerColor(game), 92, 43, "JPG")));
        m_storeAssets->on("GET", assets + QStringLiteral("library_600x900.jpg"),
                          FakeHttpAnswer::bytes(imageBytes(tint, 60, 90, "JPG")));
        m_storeAssets->on("GET", assets + QStringLiteral("library_hero.jpg"),
                          FakeHttpAnswer::bytes(imageBytes(tint, 192, 62, "JPG")));

        for (int a = 0; a < game.achievements; ++a) {
            const QString icon = QStringLiteral("/steamcommunity/public/images/apps/%1/%2_%3.jpg")
                                     .arg(game.appId).arg(game.iconName).arg(a);
            // The lighter factor grows by 10 per achievement, so every icon of a game has its own
            // shade.
            m_cdn->on("GET", icon, FakeHttpAnswer::bytes(imageBytes(tint.lighter(110 + a * 10), 64, 64, "JPG")));
        }

        // The Community stats page of a player whose profile is public, in its XML form;
        // made at each request so that it follows the game's unlocks.
        const qint64 appId = game.appId;
        // home is captured by reference, so these servers must not outlive the E2eSteamHome they
        // were built from; appId is copied, since the loop's game goes out of scope.
        m_community->on("GET", QStringLiteral("/profiles/%1/stats/%2/").arg(E2eSteamHome::steamId).arg(game.appId),
                        [&home, appId](const RecordedHttpRequest&) {
                            return FakeHttpAnswer::bytes(communityStatsXml(*home.find(appId)))
                                .withHeader("content-type", "text/xml; charset=utf-8");
                        });

        // Games without content get no document route and no index entry, so a request for one is
        // left unrouted.
        if (!game.hasContent)
            continue;
        QJsonArray achievements;
        int missable = 0;
        for (int a = 0; a < game.achievements; ++a) {
            QJsonObject achievement{{QStringLiteral("apiName"), apiName(a)},
                                    {QStringLiteral("tags"), QJsonArray{tagOf(a)}}};
            if (tagOf(a) == QLatin1String("missable"))
                ++missable;
            // Every other achievement has a hint; the first one also a guide behind a spoiler.
            if (a % 2 == 0) {
                achievement.insert(QStringLiteral("shortHint"), QStringLiteral("Walk to the harbor light and wait for dusk."));
                // Index 4 exists only when a game has at least five achievements, so a game with
                // four gets hints but no guide.
                if (a == 4) {
                    achievement.insert(QStringLiteral("fullGuide"),
                                       QStringLiteral("Climb the north stair, ring the bell twice and follow the gulls."));
                    achievement.insert(QStringLiteral("spoilerLevel"), QStringLiteral("light"));
                }
            }
            achievements.append(achievement);
        }
        const QByteArray document = jsonBytes({{QStringLiteral("appId"), game.appId},
                                               {QStringLiteral("name"), game.name},
                                               {QStringLiteral("coverageStatus"), QStringLiteral("complete")},
                                               {QStringLiteral("achievements"), achievements}});
        // The same hex string is the document's ETag and its index "hash", so a client can match
        // the two.
        const QByteArray hash = QByteArray::number(qHash(document), 16);
        m_content->on("GET", gamePath, FakeHttpAnswer::bytes(gzip(document)).withHeader("etag", '"' + hash + '"'));
        index.append(QJsonObject{{QStringLiteral("appId"), game.appId},
                                 {QStringLiteral("coverageStatus"), QStringLiteral("complete")},
                                 {QStringLiteral("hash"), QString::fromLatin1(hash)},
                                 {QStringLiteral("hasHints"), true},
                                 {QStringLiteral("missableCount"), missable},
                                 {QStringLiteral("hintsCount"), (game.achievements + 1) / 2}});
    }
    // Built once, after every game is added, so the index stays the same for the life of the
    // servers.
    const QByteArray indexBody = jsonBytes({{QStringLiteral("version"), 1}, {QStringLiteral("games"), index}});
    m_content->on("GET", QStringLiteral("/api/v1/index"), [indexBody](const RecordedHttpRequest& request) {
        // The index answers "not modified" to a client that holds the current one.
        if (request.header("if-none-match").value_or(QByteArray()) == "\"index-1\"")
            return FakeHttpAnswer::withStatus(304);
        return FakeHttpAnswer::json(indexBody).withHeader("ETag", "\"index-1\"");
    });
}

QColor E2eServers::capsuleColor(const E2eGame& game)
{
    // The hue comes from the app id. For example, app 410000 gives 41000 × 47 = 1927000, and
    // 1927000 % 360 gives a hue of 280.
    return QColor::fromHsv(int(game.appId / 10 * 47 % 360), 150, 200);
}

QColor E2eServers::headerColor(const E2eGame& game)
{
    // The header's hue sits 180 degrees from the capsule's and its value is darker, so the two
    // images differ; app 410000 gets a hue of 100.
    return QColor::fromHsv(int((game.appId / 10 * 47 + 180) % 360), 150, 120);
}

void E2eServers::serveWebApi(FakeHttpServer& server)
{
    // The handlers capture the home by reference rather than this, and the same routes go on two
    // servers.
    const E2eSteamHome& home = m_home;
    server.on("GET", QStringLiteral("/IPlayerService/GetOwnedGames/v1/"), [&home](const RecordedHttpRequest&) {
        QJsonArray games;
        // Playtimes run 30, 47, 64 minutes and so on by game order, the same values
        // E2eSteamHome::write puts in the local config.
        int minutes = 30;
        for (const E2eGame& game : home.games()) {
            games.append(QJsonObject{{QStringLiteral("appid"), game.appId},
                                     {QStringLiteral("name"), game.name},
                                     {QStringLiteral("playtime_forever"), minutes},
                                     {QStringLiteral("img_icon_url"), game.iconName},
                                     {QStringLiteral("has_community_visible_stats"), true}});
            minutes += 17;
        }
        return FakeHttpAnswer::json(jsonBytes(
            {{QStringLiteral("response"),
              QJsonObject{{QStringLiteral("game_count"), games.size()}, {QStringLiteral("games"), games}}}}));
    });
    server.on("GET", QStringLiteral("/ISteamUserStats/GetPlayerAchievements/v1/"), [&home](const RecordedHttpRequest& request) {
        // A missing or non-numeric appid parses to 0, matches no game, and gets a 400 answer.
        const E2eGame* found = home.find(request.queryValue(QStringLiteral("appid")).value_or(QString()).toLongLong());
        if (!found)
            return FakeHttpAnswer::json(R"({"error":"unknown app"})", 400);
        const E2eGame& game = *found;
        QJsonArray achievements;
        for (int a = 0; a < game.achievements; ++a) {
            achievements.append(QJsonObject{{QStringLiteral("apiname"), apiName(a)},
                                            {QStringLiteral("achieved"), a < game.unlocked ? 1 : 0},
                                            {QStringLiteral("unlocktime"), a < game.unlocked ? game.unlockTime(a) : 0}});
        }
        return FakeHttpAnswer::json(jsonBytes({{QStringLiteral("playerstats"),
                                                QJsonObject{{QStringLiteral("steamID"), QString::number(E2eSteamHome::steamId)},
                                                            {QStringLiteral("gameName"), game.name},
                                                            {QStringLiteral("achievements"), achievements},
                                                            {QStringLiteral("success"), true}}}}));
    });
    server.on("GET", QStringLiteral("/ISteamUserStats/GetGlobalAchievementPercentagesForApp/v2/"),
              [&home](const RecordedHttpRequest& request) {
                  const E2eGame* found =
                      home.find(request.queryValue(QStringLiteral("gameid")).value_or(QString()).toLongLong());
                  if (!found)
                      return FakeHttpAnswer::json(R"({"error":"unknown app"})", 400);
                  const E2eGame& game = *found;
                  QJsonArray achievements;
                  for (int a = 0; a < game.achievements; ++a) {
                      achievements.append(QJsonObject{{QStringLiteral("name"), apiName(a)},
                                                      {QStringLiteral("percent"), percentOf(game, a)}});
                  }
                  return FakeHttpAnswer::json(jsonBytes(
                      {{QStringLiteral("achievementpercentages"), QJsonObject{{QStringLiteral("achievements"), achievements}}}}));
              });
    server.on("GET", QStringLiteral("/IPlayerService/GetGameAchievements/v1/"), [&home](const RecordedHttpRequest& request) {
        const E2eGame* found = home.find(request.queryValue(QStringLiteral("appid")).value_or(QString()).toLongLong());
        if (!found)
            return FakeHttpAnswer::json(R"({"error":"unknown app"})", 400);
        const E2eGame& game = *found;
        QJsonArray achievements;
        for (int a = 0; a < game.achievements; ++a) {
            // The icon file names match the last part of the CDN icon routes, so each named icon
            // can be fetched.
            const QString icon = QStringLiteral("%1_%2.jpg").arg(game.iconName).arg(a);
            achievements.append(QJsonObject{{QStringLiteral("internal_name"), apiName(a)},
                                            {QStringLiteral("localized_name"), QStringLiteral("%1 Deed %2").arg(game.name).arg(a + 1)},
                                            {QStringLiteral("localized_desc"), QStringLiteral("Finish deed %1").arg(a + 1)},
                                            {QStringLiteral("icon"), icon},
                                            {QStringLiteral("icon_gray"), icon},
                                            {QStringLiteral("hidden"), a == game.achievements - 1},
                                            {QStringLiteral("player_percent_unlocked"), QString::number(percentOf(game, a), 'f', 1)}});
        }
        return FakeHttpAnswer::json(
            jsonBytes({{QStringLiteral("response"), QJsonObject{{QStringLiteral("achievements"), achievements}}}}));
    });
    // The store answers the items asked for in "input_json", each with the assets it has.
    server.on("GET", QStringLiteral("/IStoreBrowseService/GetItems/v1/"), [&home](const RecordedHttpRequest& request) {
        const QJsonObject input =
            QJsonDocument::fromJson(request.queryValue(QStringLiteral("input_json")).value_or(QString()).toUtf8()).object();
        QJsonArray items;
        for (const QJsonValue& id : input.value(QStringLiteral("ids")).toArray()) {
            const E2eGame* game = home.find(id.toObject().value(QStringLiteral("appid")).toInteger());
            if (!game)
                continue;
            // Put in place of ${FILENAME}, the asset names below give paths that the store-assets
            // routes registered above serve.
            QJsonObject assets{{QStringLiteral("asset_url_format"), QStringLiteral("steam/apps/%1/${FILENAME}").arg(game->appId)}};
            if (game->hasStoreHeader)
                assets.insert(QStringLiteral("header"), QStringLiteral("header.jpg"));
            if (game->hasStoreCover) {
                assets.insert(QStringLiteral("library_capsule"), QStringLiteral("library_600x900.jpg"));
                assets.insert(QStringLiteral("library_hero"), QStringLiteral("library_hero.jpg"));
            }
            items.append(QJsonObject{{QStringLiteral("item_type"), 0},
                                     {QStringLiteral("id"), game->appId},
                                     {QStringLiteral("success"), 1},
                                     {QStringLiteral("visible"), true},
                                     {QStringLiteral("name"), game->name},
                                     {QStringLiteral("appid"), game->appId},
                                     {QStringLiteral("type"), 0},
                                     {QStringLiteral("assets"), assets}});
        }
        return FakeHttpAnswer::json(
            jsonBytes({{QStringLiteral("response"), QJsonObject{{QStringLiteral("store_items"), items}}}}));
    });
}

QStringList E2eServers::unrouted() const
{
    // Lines read like "content GET /api/v1/games/410000" and list what no route took, server by
    // server.
    QStringList lines;
    const std::pair<const char*, const FakeHttpServer*> servers[] = {
        {"web-api", m_webApi.get()}, {"community", m_community.get()}, {"cdn", m_cdn.get()},
        {"store-assets", m_storeAssets.get()}, {"content", m_content.get()}};
    for (const auto& [name, server] : servers) {
        for (const RecordedHttpRequest& request : server->unroutedRequests())
            lines << QStringLiteral("%1 %2 %3").arg(QLatin1String(name), QString::fromLatin1(request.method), request.path);
    }
    return lines;
}

int E2eServers::requestCount() const
{
    // Counts every recorded request, routed or not, on all five servers.
    return int(m_webApi->requests().size() + m_community->requests().size() + m_cdn->requests().size()
               + m_storeAssets->requests().size() + m_content->requests().size());
}

} // namespace kestrovin::test
