// The snapshot file's direct writer and its reader of the form it writes, held against
// the general route (record → OrderedJson tree → text; text → QJsonDocument → record)
// over generated snapshots, tricky texts and damaged files.
#include "app/core/CompactJsonWriter.h"
#include "app/core/JsonFormatError.h"
#include "app/sync/cache/CacheEnvelope.h"
#include "app/sync/cache/CanonicalSnapshotReader.h"
#include "app/sync/cache/Gzip.h"
#include "app/sync/cache/GzipWriter.h"
#include "app/sync/cache/SnapshotFile.h"
#include "tests/app/sync/cache/SnapshotFixtures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

using namespace kestrovin;

namespace {

// The escape rule as first written: the whole text to UTF-8, then quotes, backslashes
// and control bytes escaped.
QByteArray referenceString(const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray out = "\"";
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += char(c);
            }
        }
    }
    return out + '"';
}

// Code units that exercise every branch of the writer and the reader: plain ASCII,
// escapes, control characters, Latin-1, BMP, a byte order mark, noncharacters, pairs and
// lone surrogates.
const char16_t trickyUnits[] = {u'a', u'Z', u' ', u'"', u'\\', u'/', u'\n', u'\t', u'\r', u'\b', u'\f', 0x00, 0x01,
                                0x1f, 0x7f, 0x80, 0xe9, 0xff, 0x100, 0x2713, 0xfeff, 0xfffe, 0xffff, 0xfdd0};

QString trickyText(QRandomGenerator& random, int maxLength)
{
    QString text;
    const int length = int(random.bounded(maxLength + 1));
    for (int i = 0; i < length; ++i) {
        switch (random.bounded(8)) {
        case 0:
            text += QChar(char16_t(0xd83d));
            text += QChar(char16_t(0xde00)); // a pair
            break;
        case 1:
            text += QChar(char16_t(random.bounded(2) ? 0xd800 : 0xdc00)); // alone
            break;
        case 2:
        case 3:
            text += QChar(trickyUnits[random.bounded(int(std::size(trickyUnits)))]);
            break;
        default:
            text += QChar(char16_t(u'a' + random.bounded(26)));
        }
    }
    return text;
}

qint64 anyInteger(QRandomGenerator& random)
{
    switch (random.bounded(12)) {
    case 0:
        return random.bounded(2) ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    case 1:
        return -qint64(random.bounded(1000));
    case 2:
        return 1'000'000'000'000'000 + qint64(random.bounded(1000)); // 16 digits
    default:
        return qint64(random.generate64() % 1'000'000'000'000'000ULL);
    }
}

GameSnapshot generatedSnapshot(QRandomGenerator& random, bool tricky)
{
    auto text = [&](int maxLength) {
        return tricky ? trickyText(random, maxLength) : QStringLiteral("Plain %1").arg(random.bounded(100000));
    };
    auto maybe = [&](auto value) { return random.bounded(3) == 0 ? std::nullopt : std::optional(value); };
    GameSnapshot snapshot;
    snapshot.appId = random.bounded(3) == 0 ? int(random.generate()) : int(random.bounded(3'000'000));
    snapshot.gameName = text(12);
    const int count = int(random.bounded(6));
    for (int i = 0; i < count; ++i) {
        Achievement achievement;
        achievement.apiName = text(10);
        achievement.displayName = text(10);
        achievement.description = maybe(text(20));
        achievement.hidden = random.bounded(2) == 1;
        achievement.unlocked = random.bounded(2) == 1;
        achievement.unlockTime = maybe(anyInteger(random));
        achievement.iconName = maybe(text(8));
        snapshot.achievements.append(achievement);
    }
    snapshot.updatedAt = anyInteger(random);
    snapshot.source = text(6);
    snapshot.ownerSteamId = maybe(text(17));
    if (random.bounded(2))
        snapshot.completion = CompletionProof{anyInteger(random), int(random.generate())};
    return snapshot;
}

// What the general route makes of a file's text: a snapshot, a miss, or a format error.
using Outcome = std::variant<std::monostate, GameSnapshot, QString>;

Outcome generalRead(const QByteArray& text)
{
    const std::optional<QJsonObject> object = decodeCacheEnvelopeText(text);
    if (!object)
        return std::monostate{};
    try {
        return snapshotFromJson(*object);
    } catch (const JsonFormatError& error) {
        return QString::fromStdString(error.what());
    }
}

// The fast reader either stands aside or gives exactly what the general route gives.
void expectSameAsGeneral(const QByteArray& text)
{
    const std::optional<GameSnapshot> fast = CanonicalSnapshotReader::read(text);
    if (!fast)
        return;
    const Outcome general = generalRead(text);
    ASSERT_TRUE(std::holds_alternative<GameSnapshot>(general)) << text.toHex().constData();
    EXPECT_EQ(*fast, std::get<GameSnapshot>(general)) << text.toHex().constData();
}

QByteArray fileText(const GameSnapshot& snapshot)
{
    return *gzipDecompress(encodeSnapshotFile(snapshot));
}

} // namespace

TEST(SnapshotFastPath, WriterEscapesEveryTextAsTheReferenceDoes)
{
    QRandomGenerator random(20261216);
    for (int i = 0; i < 3000; ++i) {
        const QString text = trickyText(random, 12);
        CompactJsonWriter out;
        out.value(QStringView(text));
        ASSERT_EQ(out.text(), referenceString(text)) << text.toStdString();
    }
    // Latin-1 literals take their own loop; every Latin-1 character once.
    QByteArray latin1;
    for (int c = 1; c < 256; ++c)
        latin1 += char(c);
    CompactJsonWriter out;
    out.value(QLatin1StringView(latin1));
    EXPECT_EQ(out.text(), referenceString(QString::fromLatin1(latin1)));
}

TEST(SnapshotFastPath, FileBytesAreThoseOfTheRecordTree)
{
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        const GameSnapshot snapshot = generatedSnapshot(random, i % 2 == 0);
        const QByteArray direct = encodeSnapshotFile(snapshot);
        ASSERT_EQ(direct, encodeCacheEnvelope(snapshotToJson(snapshot))) << testing::PrintToString(snapshot);
        // And the tree's text itself, with "ver" put first, as it was always written.
        ASSERT_EQ(*gzipDecompress(direct), "{\"ver\":2," + snapshotToJson(snapshot).toCompactJson().mid(1));
    }
}

TEST(SnapshotFastPath, LargeFilesHandedOverInPiecesKeepTheirBytes)
{
    // Large enough that the text reaches the compressor in many pieces.
    QRandomGenerator random(5);
    GameSnapshot snapshot = generatedSnapshot(random, true);
    for (int i = 0; i < 3000; ++i)
        snapshot.achievements.append(test::ach(trickyText(random, 30), i % 3 == 0, 1'700'000'000 + i));
    const QByteArray direct = encodeSnapshotFile(snapshot);
    ASSERT_GT(gzipDecompress(direct)->size(), 4 * 64 * 1024);
    EXPECT_EQ(direct, encodeCacheEnvelope(snapshotToJson(snapshot)));

    // And the compressor alone: any split of the input gives the bytes of one call.
    const QByteArray text = *gzipDecompress(direct);
    for (const qsizetype pieceSize : {1, 7, 4096, 65536, 100003}) {
        GzipWriter writer(6);
        for (qsizetype at = 0; at < text.size(); at += pieceSize)
            writer.write(QByteArrayView(text).sliced(at, std::min(pieceSize, text.size() - at)));
        EXPECT_EQ(writer.finish(), gzipCompress(text)) << pieceSize;
    }
    // One deflate call with the whole input and Z_FINISH, as files were always written.
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray oneCall(qsizetype(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(oneCall.data());
    stream.avail_out = uInt(oneCall.size());
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    oneCall.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    EXPECT_EQ(direct, oneCall);

    GzipWriter empty(6);
    EXPECT_EQ(gzipDecompress(empty.finish()), QByteArray());
}

TEST(SnapshotFastPath, ReaderGivesWhatTheGeneralReaderGivesForWrittenFiles)
{
    QRandomGenerator random(11);
    int readFast = 0;
    for (int i = 0; i < 400; ++i) {
        const GameSnapshot snapshot = generatedSnapshot(random, i % 2 == 0);
        const QByteArray text = fileText(snapshot);
        expectSameAsGeneral(text);
        readFast += CanonicalSnapshotReader::read(text).has_value();
        if (i % 2 == 1) {
            // Plain texts with integers of at most 15 digits are always read directly.
            const bool shortIntegers = [&] {
                auto fits = [](qint64 n) { return n > -1'000'000'000'000'000 && n < 1'000'000'000'000'000; };
                bool all = fits(snapshot.updatedAt) && (!snapshot.completion || fits(snapshot.completion->verifiedAt));
                for (const Achievement& achievement : snapshot.achievements)
                    all = all && (!achievement.unlockTime || fits(*achievement.unlockTime));
                return all;
            }();
            if (shortIntegers) {
                EXPECT_EQ(CanonicalSnapshotReader::read(text), snapshot);
            }
        }
    }
    EXPECT_GT(readFast, 100); // the fast path is really taken
}

TEST(SnapshotFastPath, OtherFormsAreLeftToTheGeneralReader)
{
    const QByteArray written = "{\"ver\":2,\"appId\":570,\"gameName\":\"G\",\"achievements\":[{\"apiName\":\"A\","
                               "\"displayName\":\"B\",\"hidden\":false,\"unlocked\":true,\"unlockTime\":17}],"
                               "\"updatedAt\":5,\"source\":\"web\",\"ownerSteamId\":null,\"completion\":null}";
    ASSERT_TRUE(CanonicalSnapshotReader::read(written));
    struct Row {
        const char* from;
        QByteArray to;
    };
    const Row rows[] = {
        {"{\"ver\":2,", "{ \"ver\":2,"}, // blanks
        {"null}", "null} "},
        {"\"ver\":2", "\"ver\":2.0"},
        {"\"ver\":2", "\"ver\":1"},
        {"570", "5.7e2"},
        {"570", "0570"},
        {"570", "-0"},
        {"570", "9999999999"}, // beyond int: a format error, not a snapshot
        {"\"unlockTime\":17", "\"unlockTime\":1234567890123456"}, // 16 digits
        {"\"unlockTime\":17", "\"unlockTime\":1.5"},
        {"\"unlockTime\":17", "\"unlockTime\":null"},
        {"\"G\"", "\"a\\/b\""},
        {"\"G\"", "\"\\u00e9\""},
        {"\"G\"", "\"\\u0041\""},
        {"\"G\"", "\"\\ud83d\\ude00\""},
        {"\"G\"", "\"\xef\xbb\xbf" "x\""}, // a byte order mark
        {"\"G\"", "\"x\xef\xbb\xbf\""},
        {"\"G\"", "\"\xef\xbf\xbf\""}, // U+FFFF
        {"\"G\"", "\"\xc0\xaf\""}, // overlong
        {"\"G\"", "\"\xed\xa0\x80\""}, // an encoded surrogate
        {"\"G\"", "\"\xf4\x90\x80\x80\""}, // beyond U+10FFFF
        {"\"G\"", "\"a\tb\""}, // a raw control character
        {"\"G\"", "1"},
        {"\"B\"", "null"},
        {"\"hidden\":false", "\"hidden\":0"},
        {"\"ownerSteamId\":null", "\"ownerSteamId\":\"\""},
        {"\"completion\":null", "\"completion\":{\"verifiedAt\":1,\"totalSeen\":2}"},
        {"\"completion\":null", "\"completion\":{\"verifiedAt\":1,\"totalSeen\":3000000000}"},
        {"\"completion\":null", "\"completion\":{\"totalSeen\":2,\"verifiedAt\":1}"},
        {"\"completion\":null", "\"completion\":{}"},
        {"\"completion\":null", "\"completion\":null,\"extra\":1"},
        {"\"appId\":570,", "\"appId\":570,\"appId\":571,"},
        {"{\"apiName\":\"A\",", "{\"apiName\":\"A\",\"apiName\":\"C\","},
    };
    for (const Row& row : rows) {
        QByteArray text = written;
        ASSERT_TRUE(text.contains(row.from)) << row.from;
        text.replace(row.from, row.to);
        expectSameAsGeneral(text);
    }
    // The escapes the writer uses and text beyond ASCII are read directly.
    QByteArray escaped = written;
    escaped.replace("\"G\"", "\"\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f \xc3\xa9\xe2\x9c\x93\xf0\x9f\x98\x80\"");
    const auto read = CanonicalSnapshotReader::read(escaped);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->gameName, QString::fromUtf8("\"\\\b\f\n\r\t\x01\x1f \xc3\xa9\xe2\x9c\x93\xf0\x9f\x98\x80"));
    expectSameAsGeneral(escaped);
}

TEST(SnapshotFastPath, DamagedTextsNeverReadDifferently)
{
    // Every byte of a small written file deleted, doubled or overwritten.
    QRandomGenerator random(3);
    GameSnapshot snapshot = generatedSnapshot(random, false);
    snapshot.achievements = {test::ach(QStringLiteral("A\u00e9"), true, 17)};
    snapshot.completion = CompletionProof{5, 1};
    snapshot.ownerSteamId = QStringLiteral("7656");
    const QByteArray text = fileText(snapshot);
    const QByteArray replacements = " 0-9\",:{}[]\\nul\x01\x80\xff";
    for (qsizetype at = 0; at < text.size(); ++at) {
        expectSameAsGeneral(QByteArray(text).remove(at, 1));
        expectSameAsGeneral(QByteArray(text).insert(at, text[at]));
        for (const char c : replacements) {
            QByteArray changed = text;
            changed[at] = c;
            expectSameAsGeneral(changed);
        }
    }
    expectSameAsGeneral(text.left(text.size() - 1));
    expectSameAsGeneral(text + "x");
}

TEST(SnapshotFastPath, FilesOfAnotherFormStillRead)
{
    // A file whose text the fast reader leaves aside goes the general way.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("570.acp"));
    test::writeBytes(file, gzipCompress("{\"ver\":2, \"appId\":570.9, \"achievements\":[{\"apiName\":\"A\",\"hidden\":true,"
                                        "\"unlocked\":false}], \"gameName\":\"\\u00e9\"}"));
    const SnapshotFileRead read = readSnapshotFile(file);
    ASSERT_TRUE(read.snapshot);
    EXPECT_EQ(read.snapshot->appId, 570);
    EXPECT_EQ(read.snapshot->gameName, QStringLiteral("\u00e9"));
    ASSERT_EQ(read.snapshot->achievements.size(), 1);
    EXPECT_EQ(read.snapshot->achievements[0].displayName, QStringLiteral("A"));
}
