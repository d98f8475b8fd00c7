/*
 * Table tests of readGzip under GzipRules, which set an output limit and whether one member or
 * many are allowed. Each body either opens to the expected bytes or is refused with the matching
 * GzipFault. A corrupt body also carries zlib's own message.
 */
#include "app/core/GzipReader.h"
#include "app/sync/cache/Gzip.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kestrovin;

namespace {

// XOR with 0x55 always changes the byte. With fromEnd 6 it lands in the trailing CRC-32, so the
// data still inflates but the check fails.
QByteArray withByteFlipped(QByteArray bytes, qsizetype fromEnd)
{
    bytes[bytes.size() - fromEnd] = char(bytes[bytes.size() - fromEnd] ^ 0x55);
    return bytes;
}

} // namespace

TEST(GzipReader, OpensUnderTheCallersLimitAndMemberRule)
{
    const QByteArray text = "{\"a\":1}";
    const QByteArray member = gzipCompress(text);
    constexpr qsizetype limit = 1000;
    struct Row {
        const char* name;
        QByteArray body;
        GzipMembers members;
        // An empty value means a refusal is expected, and only then is fault compared.
        std::optional<QByteArray> opened; // none: refused with `fault`
        GzipFault fault;
    };
    // The limit is inclusive and counts the total output of all members: 600 plus 600 is refused
    // although each member is under 1000. Under the one-member rule, a second member counts as
    // stray bytes. Plain text, zlib framing and empty input all lack a gzip header.
    const Row rows[] = {
        {"one member", member, GzipMembers::one, text, {}},
        {"an empty body", gzipCompress(""), GzipMembers::one, QByteArray(), {}},
        {"exactly the limit", gzipCompress(QByteArray(limit, 'x')), GzipMembers::one, QByteArray(limit, 'x'), {}},
        {"one byte past the limit", gzipCompress(QByteArray(limit + 1, 'x')), GzipMembers::one, std::nullopt,
         GzipFault::tooLarge},
        {"a bomb far past the limit", gzipCompress(QByteArray(8 * 1024 * 1024, ' ')), GzipMembers::many, std::nullopt,
         GzipFault::tooLarge},
        {"two members read as one body", gzipCompress("{\"a\":") + gzipCompress("1}"), GzipMembers::many, text, {}},
        {"two members where one is allowed", member + member, GzipMembers::one, std::nullopt, GzipFault::strayBytes},
        {"two members past the limit together", gzipCompress(QByteArray(600, 'x')) + gzipCompress(QByteArray(600, 'y')),
         GzipMembers::many, std::nullopt, GzipFault::tooLarge},
        {"stray bytes after a member", member + "trailing bytes here", GzipMembers::many, std::nullopt,
         GzipFault::strayBytes},
        {"cut short", member.left(member.size() - 5), GzipMembers::one, std::nullopt, GzipFault::cutShort},
        {"a failed checksum", withByteFlipped(member, 6), GzipMembers::one, std::nullopt, GzipFault::corrupt},
        {"plain text", text, GzipMembers::one, std::nullopt, GzipFault::noHeader},
        {"zlib framing", qCompress(text), GzipMembers::one, std::nullopt, GzipFault::noHeader},
        {"nothing", QByteArray(), GzipMembers::one, std::nullopt, GzipFault::noHeader},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GzipRead read = readGzip(row.body, GzipRules{limit, row.members});
        EXPECT_EQ(read.bytes, row.opened);
        if (!row.opened) {
            EXPECT_EQ(read.fault, row.fault);
        }
    }
}

TEST(GzipReader, ACorruptBodyCarriesZlibsWords)
{
    const QByteArray member = gzipCompress("some text to seal");
    const GzipRead read = readGzip(withByteFlipped(member, 6), GzipRules{100, GzipMembers::one});
    ASSERT_FALSE(read.opened());
    EXPECT_EQ(read.fault, GzipFault::corrupt);
    // zlib's message text is passed through word for word.
    EXPECT_EQ(read.zlibMessage, QStringLiteral("incorrect data check"));
}
