#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace kestrovin::test {

// Writes Steam folders for tests: text VDF and binary KeyValues files laid out under a
// HOME as "<HOME>/Library/Application Support/Steam". The writers have their own small
// tree type and share no code with the app's readers, so a bug cannot hide by being
// made the same way on both sides.
class SteamFolderBuilder {
public:
    // A key and its node. Not a std::pair: making pair<QByteArray, Node> asks whether a Node
    // can be built and destroyed, which asks the same of the node's own entries, that is of
    // the pair still being made; clang refuses that circle.
    struct Entry;
    struct Node {
        enum class Kind { map, text, int32, float32, uint64, int64 };
        Kind kind = Kind::map;
        QByteArray text;
        qint64 integer = 0;
        float real = 0;
        std::vector<Entry> entries;
    };
    struct Entry {
        Entry(QByteArray key, Node value)
            : key(std::move(key))
            , value(std::move(value))
        {
        }
        QByteArray key;
        Node value;
    };

    static Node map(std::vector<Entry> entries);
    static Node text(const QByteArray& value);
    static Node int32(qint32 value);
    static Node float32(float value);
    static Node uint64(quint64 value);
    static Node int64(qint64 value);

    // The root's entries without enclosing braces, tab indented, quotes and backslashes escaped.
    static QByteArray toTextVdf(const Node& root);
    // The root's entries followed by the end byte, as Steam writes its app-cache files.
    static QByteArray toBinaryKeyValues(const Node& root);

    struct SchemaEntry {
        QByteArray statId;
        QByteArray bit;
        QByteArray apiName;
        QByteArray displayName;
        std::optional<QByteArray> description;
        bool hidden = false;
        QByteArray icon;
    };
    struct UnlockEntry {
        QByteArray statId;
        QByteArray bit;
        qint64 time = 0;
    };

    explicit SteamFolderBuilder(const QString& home);

    QString steamDir() const { return m_steam; }
    QString statsDir() const { return m_steam + QStringLiteral("/appcache/stats"); }
    // A path relative to the Steam folder, or an absolute one; folders are made as needed.
    QString writeFile(const QString& path, const QByteArray& bytes) const;
    void makeSteamDir() const;

    // accounts: SteamID64 and whether "MostRecent" is "1".
    void writeLoginUsers(const std::vector<std::pair<QByteArray, bool>>& accounts) const;
    void writeLibraryFolders(const QStringList& libraries) const;
    void writeAppManifest(const QString& library, qint64 appId, const QByteArray& name, const QByteArray& installDir,
                          std::optional<qint64> lastPlayed = std::nullopt) const;
    void writeLocalConfig(qint64 accountId, const std::vector<std::pair<qint64, qint64>>& playtimes) const;
    void writeSchema(qint64 appId, const std::vector<SchemaEntry>& achievements) const;
    void writeUserStats(qint64 accountId, qint64 appId, const std::vector<UnlockEntry>& unlocks) const;

private:
    QString m_steam;
};

} // namespace kestrovin::test
