/*
 * Checks openSealedContent, which turns gzip bytes into text. Whole bodies open, and concatenated
 * members join into one text. Anything else throws ContentFormatError: other framing, trailing
 * bytes, a bad checksum, a reserved header flag, invalid UTF-8, or output over a size cap.
 */
#include "app/content/ContentFormatError.h"
#include "app/content/SealedContent.h"
#include "tests/app/content/Gzip.h"

#include <gtest/gtest.h>

using namespace kestrovin;
using kestrovin::test::gzip;

namespace {

// The document ends in bytes outside ASCII, so the expected text only matches if the opened bytes
// are decoded as UTF-8.
const QByteArray document = QByteArray(R"({"appId": 570, "name": "Caf)") + "\xC3\xA9" + R"("})";

} // namespace

TEST(SealedContent, OpensGzipIntoText)
{
    EXPECT_EQ(openSealedContent(gzip(document)), QString::fromUtf8(document));
    // Concatenated members make one body.
    EXPECT_EQ(openSealedContent(gzip("{\"a\":") + gzip("1}")), QStringLiteral("{\"a\":1}"));
    // An empty member opens to an empty string rather than an error.
    EXPECT_EQ(openSealedContent(gzip("")), QString());
}

TEST(SealedContent, RefusesWhatIsNotAWholeGzipBody)
{
    const QByteArray sealed = gzip(document);
    QByteArray badCrc = sealed;
    // A gzip member ends with a 4-byte CRC-32 and then a 4-byte length, so size-8 is the first CRC
    // byte. XOR with a non-zero value always changes it.
    badCrc[badCrc.size() - 8] = static_cast<char>(badCrc[badCrc.size() - 8] ^ 0x5a);
    QByteArray reservedFlag = sealed;
    // Byte 3 is the gzip flag byte, and 0x20 sets one of its reserved bits, which a reader must
    // refuse.
    reservedFlag[3] = static_cast<char>(0x20);

    struct Row {
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"plain JSON", document},
        {"empty", QByteArray()},
        {"header only", sealed.left(10)},
        {"cut short", sealed.left(sealed.size() - 4)},
        {"stray bytes after the end", sealed + "junk-after-the-body"},
        {"checksum mismatch", badCrc},
        {"reserved flag set", reservedFlag},
        {"zlib wrapper, not gzip", qCompress(document).mid(4)},
        {"invalid UTF-8 inside", gzip("{\"a\": \"\xC0\xAF\"}")},
    };
    for (const Row& row : rows)
        EXPECT_THROW(openSealedContent(row.bytes), ContentFormatError) << row.name;
}

TEST(SealedContent, CapsTheOpenedSize)
{
    const QByteArray exact(1000, 'x');
    // The cap is inclusive: exactly 1000 bytes opens, while 1001 throws.
    EXPECT_EQ(openSealedContent(gzip(exact), 1000).size(), 1000);
    EXPECT_THROW(openSealedContent(gzip(exact + "y"), 1000), ContentFormatError);

    // A small body that would open to 17 MiB is refused under the real cap.
    const QByteArray bomb = gzip(QByteArray(17 * 1024 * 1024, ' '));
    // The compressed bomb must be small, so that its refusal shows the cap applies to the opened
    // size, not the input size.
    ASSERT_LT(bomb.size(), 64 * 1024);
    // No cap is passed here, so this depends on the default cap being under 17 MiB.
    EXPECT_THROW(openSealedContent(bomb), ContentFormatError);
}
