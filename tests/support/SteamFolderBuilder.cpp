/*
 * Builds a Steam folder under a home directory for tests. Static factories make a tree of Node
 * values (maps of keyed entries and typed leaves), which serialize either as text VDF or as binary
 * key-values. Each write method assembles one file's tree, and writeFile puts the bytes below the
 * Steam folder, creating missing folders and throwing when a file cannot be fully written.
 */
#include "tests/support/SteamFolderBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kestrovin::test {

namespace {

using Node = SteamFolderBuilder::Node;

QByteArray escaped(const QByteArray& text)
{
    QByteArray out;
    for (char c : text) {
        // A backslash goes before each quote and backslash, so the text a"b is written as a\"b.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Writes each entry as a quoted key. A map opens a brace block one tab deeper, and a leaf follows
// on the same line after two tabs. For example, {users: {1: x}} becomes "users", newline, {,
// newline, tab, "1", two tabs, "x", newline, }, newline.
void writeText(QByteArray& out, const Node& map, int indent)
{
    const QByteArray tabs(indent, '\t');
    for (const auto& [key, value] : map.entries) {
        out += tabs + '"' + escaped(key) + '"';
        if (value.kind == Node::Kind::map) {
            out += '\n' + tabs + "{\n";
            writeText(out, value, indent + 1);
            out += tabs + "}\n";
        } else {
            QByteArray text = value.text;
            // Every kind but text is written as the decimal text of its integer field.
            if (value.kind != Node::Kind::text)
                text = QByteArray::number(value.integer);
            out += "\t\t\"" + escaped(text) + "\"\n";
        }
    }
}

template<typename T>
void appendLittleEndian(QByteArray& out, T value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    // The build machines are little-endian; a big-endian one would have to swap here.
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Writes each entry as a one-byte type tag, then the key ended by NUL, then the payload: the
// nested map's own entries, NUL-ended text, or a fixed-width number. Every map, the root included,
// ends with byte 8, so a root holding only text a=b becomes 01 'a' 00 'b' 00 08.
void writeBinary(QByteArray& out, const Node& map)
{
    for (const auto& [key, value] : map.entries) {
        switch (value.kind) {
        case Node::Kind::map:
            out += char(0);
            out += key + '\0';
            writeBinary(out, value);
            break;
        case Node::Kind::text:
            out += char(1);
            out += key + '\0';
            out += value.text + '\0';
            break;
        case Node::Kind::int32:
            out += char(2);
            out += key + '\0';
            appendLittleEndian(out, qint32(value.integer));
            break;
        case Node::Kind::float32:
            out += char(3);
            out += key + '\0';
            appendLittleEndian(out, value.real);
            break;
        case Node::Kind::uint64:
            out += char(7);
            out += key + '\0';
            // Casting back to quint64 restores the bit pattern that uint64() stored, so 2^64-1,
            // kept as -1, is written as eight 0xFF bytes.
            appendLittleEndian(out, quint64(value.integer));
            break;
        case Node::Kind::int64:
            out += char(10);
            out += key + '\0';
            appendLittleEndian(out, value.integer);
            break;
        }
    }
    out += char(8);
}

} // namespace

Node SteamFolderBuilder::map(std::vector<Entry> entries)
{
    Node node;
    node.entries = std::move(entries);
    return node;
}

Node SteamFolderBuilder::text(const QByteArray& value)
{
    Node node;
    node.kind = Node::Kind::text;
    node.text = value;
    return node;
}

Node SteamFolderBuilder::int32(qint32 value)
{
    Node node;
    node.kind = Node::Kind::int32;
    node.integer = value;
    return node;
}

Node SteamFolderBuilder::float32(float value)
{
    Node node;
    node.kind = Node::Kind::float32;
    node.real = value;
    return node;
}

Node SteamFolderBuilder::uint64(quint64 value)
{
    Node node;
    node.kind = Node::Kind::uint64;
    // Kept as the same 64-bit pattern in the signed field; writeBinary casts it back.
    node.integer = qint64(value);
    return node;
}

Node SteamFolderBuilder::int64(qint64 value)
{
    Node node;
    node.kind = Node::Kind::int64;
    node.integer = value;
    return node;
}

QByteArray SteamFolderBuilder::toTextVdf(const Node& root)
{
    QByteArray out;
    writeText(out, root, 0);
    return out;
}

QByteArray SteamFolderBuilder::toBinaryKeyValues(const Node& root)
{
    QByteArray out;
    writeBinary(out, root);
    return out;
}

SteamFolderBuilder::SteamFolderBuilder(const QString& home)
    : m_steam(home + QStringLiteral("/Library/Application Support/Steam"))
{
}

void SteamFolderBuilder::makeSteamDir() const
{
    QDir().mkpath(m_steam);
}

QString SteamFolderBuilder::writeFile(const QString& path, const QByteArray& bytes) const
{
    // Relative paths resolve under the Steam folder; absolute ones, such as a library elsewhere,
    // are used as given.
    const QString full = QDir::isAbsolutePath(path) ? path : m_steam + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // Truncate replaces an earlier file, and a short write counts as a failure just as a failed
    // open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file " + full.toStdString());
    return full;
}

void SteamFolderBuilder::writeLoginUsers(const std::vector<std::pair<QByteArray, bool>>& accounts) const
{
    std::vector<Entry> users;
    for (const auto& [steamId, mostRecent] : accounts) {
        // Each account becomes an entry keyed by its id, with fixed names; MostRecent is "1" or
        // "0" from the flag.
        users.emplace_back(steamId, map({{"AccountName", text("player")},
                                         {"PersonaName", text("Player")},
                                         {"MostRecent", text(mostRecent ? "1" : "0")},
                                         {"Timestamp", text("1700000000")}}));
    }
    writeFile(QStringLiteral("config/loginusers.vdf"), toTextVdf(map({{"users", map(std::move(users))}})));
}

void SteamFolderBuilder::writeLibraryFolders(const QStringList& libraries) const
{
    std::vector<Entry> folders;
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        // Libraries are keyed "0", "1" and so on in list order, each with an empty label and an
        // empty apps map.
        folders.emplace_back(QByteArray::number(i),
                             map({{"path", text(libraries[i].toUtf8())}, {"label", text("")}, {"apps", map({})}}));
    }
    writeFile(QStringLiteral("steamapps/libraryfolders.vdf"),
              toTextVdf(map({{"libraryfolders", map(std::move(folders))}})));
}

void SteamFolderBuilder::writeAppManifest(const QString& library, qint64 appId, const QByteArray& name,
                                          const QByteArray& installDir, std::optional<qint64> lastPlayed) const
{
    std::vector<Entry> state{{"appid", text(QByteArray::number(appId))},
                             {"Universe", text("1")},
                             {"name", text(name)},
                             {"StateFlags", text("4")},
                             {"installdir", text(installDir)}};
    // LastPlayed is left out entirely when no time is given, rather than written as 0.
    if (lastPlayed)
        state.emplace_back("LastPlayed", text(QByteArray::number(*lastPlayed)));
    // With appId 10, the file is <library>/steamapps/appmanifest_10.acf.
    writeFile(library + QStringLiteral("/steamapps/appmanifest_%1.acf").arg(appId),
              toTextVdf(map({{"AppState", map(std::move(state))}})));
}

void SteamFolderBuilder::writeLocalConfig(qint64 accountId, const std::vector<std::pair<qint64, qint64>>& playtimes) const
{
    std::vector<Entry> apps;
    for (const auto& [appId, minutes] : playtimes)
        apps.emplace_back(QByteArray::number(appId), map({{"LastPlayed", text("1700000000")},
                                                          {"Playtime", text(QByteArray::number(minutes))}}));
    const Node root = map({{"UserLocalConfigStore",
                            map({{"Software", map({{"Valve", map({{"Steam", map({{"apps", map(std::move(apps))}})}})}})}})}});
    writeFile(QStringLiteral("userdata/%1/config/localconfig.vdf").arg(accountId), toTextVdf(root));
}

void SteamFolderBuilder::writeSchema(qint64 appId, const std::vector<SchemaEntry>& achievements) const
{
    std::vector<Entry> stats;
    for (const SchemaEntry& entry : achievements) {
        std::vector<Entry> display{{"name", map({{"english", text(entry.displayName)}, {"token", text("#T")}})}};
        if (entry.description)
            display.emplace_back("desc", map({{"english", text(*entry.description)}}));
        display.emplace_back("hidden", text(entry.hidden ? "1" : "0"));
        display.emplace_back("icon", text(entry.icon));
        // The bit's key is also parsed as the int32 bit value; a key that is not a number gives 0.
        Node bit = map({{"name", text(entry.apiName)}, {"bit", int32(entry.bit.toInt())}, {"display", map(display)}});
        // Achievements that share a statId are grouped into one stat, found by a linear search
        // over the stats made so far.
        auto stat = std::find_if(stats.begin(), stats.end(), [&](const Entry& e) { return e.key == entry.statId; });
        if (stat == stats.end()) {
            // "bits" comes first because the append below reaches it as entries[0].
            stats.emplace_back(entry.statId, map({{"bits", map({})}, {"type", text("4")}}));
            // The iterator is taken again after emplace_back, which may have moved the vector's
            // storage.
            stat = std::prev(stats.end());
        }
        // For example, entries with statId 1 and bits 0 and 1 yield one stat 1 whose bits map
        // holds 0 and then 1.
        stat->value.entries[0].value.entries.emplace_back(entry.bit, bit);
    }
    // The root is keyed by the app id in decimal and written as binary key-values.
    const Node root = map({{QByteArray::number(appId), map({{"stats", map(std::move(stats))}, {"version", text("1")}})}});
    writeFile(QStringLiteral("appcache/stats/UserGameStatsSchema_%1.bin").arg(appId), toBinaryKeyValues(root));
}

void SteamFolderBuilder::writeUserStats(qint64 accountId, qint64 appId, const std::vector<UnlockEntry>& unlocks) const
{
    std::vector<Entry> cache{{"crc", int32(0)}, {"PendingChanges", int32(0)}};
    for (const UnlockEntry& unlock : unlocks) {
        auto stat = std::find_if(cache.begin(), cache.end(), [&](const Entry& e) { return e.key == unlock.statId; });
        if (stat == cache.end()) {
            // AchievementTimes is the second entry, which is why the append below uses entries[1].
            cache.emplace_back(unlock.statId, map({{"data", int32(0)}, {"AchievementTimes", map({})}}));
            stat = std::prev(cache.end());
        }
        // Each unlock maps its bit to its time, cut to a signed 32-bit value.
        stat->value.entries[1].value.entries.emplace_back(unlock.bit, int32(qint32(unlock.time)));
    }
    writeFile(QStringLiteral("appcache/stats/UserGameStats_%1_%2.bin").arg(accountId).arg(appId),
              toBinaryKeyValues(map({{"cache", map(std::move(cache))}})));
}

} // namespace kestrovin::test
