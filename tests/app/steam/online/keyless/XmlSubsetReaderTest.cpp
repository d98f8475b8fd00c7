// The fast reader of plain XML against QXmlStreamReader: whenever the fast reader builds a
// tree, QXmlStreamReader accepts the same text and builds the same tree; whenever
// QXmlStreamReader refuses a text, the fast reader gives up and the error is QXmlStreamReader's.
#include "app/steam/online/XmlElementTree.h"
#include "app/steam/online/XmlSubsetReader.h"
#include "tests/app/steam/online/keyless/KeylessTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrovin;
using namespace kestrovin::test;

namespace {

// Shows at most 300 characters, with CR, LF and tab written as escapes, so a failure message stays
// on one readable line.
std::string shown(const QString& text)
{
    QString visible = text.left(300);
    visible.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
    return visible.toStdString();
}

// Checks the agreement for one text; true when the fast reader understood it.
bool readsAlike(const QString& text)
{
    QString streamError;
    // The reference tree and its error text come from `QXmlStreamReader`.
    const std::optional<XmlElementTree> reference = XmlElementTree::parseWithStreamReader(text, streamError);
    const std::optional<XmlElementTree> fast = XmlSubsetReader::read(text);
    // When the fast reader builds a tree, the stream reader must accept the same text and give the
    // same outline.
    if (fast) {
        EXPECT_TRUE(reference) << "only the fast reader accepts " << shown(text) << " (" << streamError.toStdString() << ")";
        if (reference) {
            EXPECT_EQ(fast->outline(), reference->outline()) << shown(text);
        }
    }
    QString error;
    // `parse`, whichever reader it ends up using, must match the reference in success and in error
    // text exactly, which is why `error` and `streamError` are compared even when both are empty.
    const std::optional<XmlElementTree> tree = XmlElementTree::parse(text, error);
    EXPECT_EQ(tree.has_value(), reference.has_value()) << shown(text);
    EXPECT_EQ(error, streamError) << shown(text);
    if (tree && reference) {
        EXPECT_EQ(tree->outline(), reference->outline()) << shown(text);
    }
    // The result tells the callers which path was taken, so each table can require the fast reader
    // to accept or to give up.
    return fast.has_value();
}

// Laid out like a community stats page. It has a standalone declaration, CRLF line ends with tabs,
// CDATA sections, non-ASCII text in a name, an entity and both `closed` values.
const QString steamShapedPage = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><playerstats>\r\n"
    "\t<privacyState>public</privacyState>\r\n"
    "\t<game><gameLink><![CDATA[https://steamcommunity.com/app/440]]></gameLink></game>\r\n"
    "\t<achievements>\r\n"
    "\t\t<achievement closed=\"1\">\r\n\t\t\t<apiname><![CDATA[TF_PLAY_GAME_EVERYCLASS]]></apiname>\r\n"
    "\t\t\t<name><![CDATA[Head of the Class \xe2\x80\x94 \xf0\x9f\x98\x80]]></name>\r\n"
    "\t\t\t<unlockTimestamp>1300000000</unlockTimestamp>\r\n\t\t</achievement>\r\n"
    "\t\t<achievement closed=\"0\"><apiname>TF_GET_HEALPOINTS</apiname><description>Heal &amp; earn</description></achievement>\r\n"
    "\t</achievements>\r\n</playerstats>");

// A page whose elements all have names of their own, each with an attribute and text.
QString pageOfDistinctNames(int count)
{
    // 5000 different element names, each with an attribute and text, check that a large set of
    // names does not make the fast reader give up.
    QString page = QStringLiteral("<page>");
    for (int i = 0; i < count; ++i)
        page += QStringLiteral("<n%1 k='%1'>t%1</n%1>").arg(i);
    return page + QStringLiteral("</page>");
}

// One element with this many attributes, all named apart, then `extra`.
QString elementWithAttributes(int count, const QString& extra = QString())
{
    // `extra` is added after the numbered attributes, which lets the malformed table place a
    // repeated name.
    QString element = QStringLiteral("<a");
    for (int i = 0; i < count; ++i)
        element += QStringLiteral(" v%1='%1'").arg(i);
    return element + extra + QStringLiteral("/>");
}

} // namespace

TEST(XmlSubsetReader, PlainXmlIsReadByTheFastReaderIntoTheSameTree)
{
    // Plain XML the fast reader must accept. The cases cover declarations with both quote styles
    // and loose whitespace, and comments and processing instructions before, inside and after the
    // root. They also cover attribute values with the other quote, `>` and `]]>`, and raw line
    // breaks and tabs in values. The rest are character references up to the highest code point,
    // CDATA with near-terminators, and whitespace before `>` in end tags.
    const QString texts[] = {
        QStringLiteral("<a/>"),
        QStringLiteral("<?xml version=\"1.0\"?><a/>"),
        QStringLiteral("<?xml version='1.0' encoding='utf-8' standalone='no'?>\n<a/>\n"),
        QStringLiteral("<?xml  version = '1.0'\tencoding=\"UTF-8\"\r\n standalone=\"yes\" ?><a/>"),
        QStringLiteral("<!-- before --><?pi before?><a><!----><?pi?><b/><!-- - --></a><!-- after --> <?pi after ?>\r\n"),
        QStringLiteral("<a b=\"1\" c='2' d = \"x'y\" e='x\"y' f=\"\" g=\"a > b ]]> c\"/>"),
        QStringLiteral("<a b=\"x\r\ny\tz\nw\rv\" c=\"&#10;&#13;&#9;&lt;&amp;&gt;&quot;&apos;\"></a>"),
        QStringLiteral("<a>&amp;&lt;&gt;&quot;&apos;&#65;&#x41;&#xe9;&#x1F600;&#9;&#13;&#1114111;</a>"),
        QStringLiteral("<a><![CDATA[<b>&amp; ]] ] > ]]]><![CDATA[]]>x<![CDATA[\r\ny\rz]]></a>"),
        QStringLiteral("<a>\r\n\t<b>x\ry\r\n</b >\r\n\t<c\n/>\r\r\n</a\t>"),
        QStringLiteral("<a>caf\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600 \u007f ] ]] > </a>"),
        QStringLiteral("<a><a><a>deep</a></a><a.b-c_d1 x.y-z_='1'/></a>"),
        steamShapedPage,
        pageOfDistinctNames(5000),
        elementWithAttributes(500),
    };
    // `readsAlike` already checks that the stream reader agrees; here the fast reader must also
    // have taken each text.
    for (const QString& text : texts)
        EXPECT_TRUE(readsAlike(text)) << "the fast reader gave up on " << shown(text);
}

TEST(XmlSubsetReader, MalformedXmlIsLeftToQXmlStreamReaderAndGivesItsError)
{
    // Empty and blank texts, plain text, unclosed or mismatched tags and a second root all appear.
    // So do text after the root, `]]>` in text, `--` inside comments, and forbidden characters raw
    // or as references. Unterminated references, unknown entities, repeated attributes at several
    // attribute counts, missing spaces or quotes, `<` in a value and bad names are among the rest.
    // The list ends with misplaced or wrong declarations, stray CDATA, DOCTYPEs and cut-off
    // endings.
    const QString texts[] = {
        QString(),
        QStringLiteral("   \r\n"),
        QStringLiteral("Access is denied."),
        QStringLiteral("<a>"),
        QStringLiteral("<a></b>"),
        QStringLiteral("<a/><b/>"),
        QStringLiteral("<a/>x"),
        QStringLiteral("<a>x]]>y</a>"),
        QStringLiteral("<a><!-- x -- y --></a>"),
        QStringLiteral("<a><!-- x ---></a>"),
        QStringLiteral("<a><!---></a>"),
        QStringLiteral("<a>\u0001</a>"),
        QStringLiteral("<a>") + QChar(0xFFFE) + QStringLiteral("</a>"),
        QStringLiteral("<a>&#1;</a>"),
        QStringLiteral("<a>&#0;</a>"),
        QStringLiteral("<a>&#xD800;</a>"),
        QStringLiteral("<a>&#x110000;</a>"),
        QStringLiteral("<a>&#99999999999;</a>"),
        QStringLiteral("<a>&#x;</a>"),
        QStringLiteral("<a>&#65</a>"),
        QStringLiteral("<a>&amp</a>"),
        QStringLiteral("<a>&unknown;</a>"),
        QStringLiteral("<a>& b</a>"),
        QStringLiteral("<a b='1' b='2'/>"),
        elementWithAttributes(15, QStringLiteral(" v3='again'")),
        elementWithAttributes(16, QStringLiteral(" v3='again'")),
        elementWithAttributes(40, QStringLiteral(" v3='again'")),
        elementWithAttributes(40, QStringLiteral(" v39='again'")),
        QStringLiteral("<a b='1'c='2'/>"),
        QStringLiteral("<a b=1/>"),
        QStringLiteral("<a b='<'/>"),
        QStringLiteral("<a b='1/>"),
        QStringLiteral("< a/>"),
        QStringLiteral("<1a/>"),
        QStringLiteral("<x:a/>"),
        QStringLiteral("<?xml version='1.1'?><a/>"),
        QStringLiteral("<?xml version=\"1.0\" encoding ?><a/>"),
        QStringLiteral("<?xml encoding='UTF-8'?><a/>"),
        QStringLiteral("  <?xml version='1.0'?><a/>"),
        QStringLiteral("<a><?xml version='1.0'?></a>"),
        QStringLiteral("<a><![CDATA[x</a>"),
        QStringLiteral("<![CDATA[x]]><a/>"),
        QStringLiteral("<!DOCTYPE a><a/>"),
        QStringLiteral("<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"),
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY b \"bbb\">]><a>&b;</a>"),
        QStringLiteral("<a/><!--"),
        QStringLiteral("<?pi"),
        QStringLiteral("<a>\r"),
    };
    // Each must make the fast reader give up and `parse` fail with a non-empty error, which
    // `readsAlike` has already shown to be the stream reader's.
    for (const QString& text : texts) {
        EXPECT_FALSE(readsAlike(text)) << "the fast reader accepted " << shown(text);
        QString error;
        EXPECT_FALSE(XmlElementTree::parse(text, error)) << shown(text);
        EXPECT_FALSE(error.isEmpty()) << shown(text);
    }
}

// A byte order mark, a non-UTF-8 encoding, namespaces, non-ASCII names, a processing instruction
// whose name starts with `xml`, references written with leading zeros or an uppercase `X`, and
// lone surrogates are all outside the subset.
TEST(XmlSubsetReader, WhatTheFastReaderDoesNotKnowIsLeftToQXmlStreamReader)
{
    // Well-formed or not, these are outside the plain subset; the answer is QXmlStreamReader's.
    const QString texts[] = {
        QChar(0xFEFF) + QStringLiteral("<?xml version='1.0'?><a/>"),
        QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?><a/>"),
        QStringLiteral("<a xmlns='urn:x' b='1'/>"),
        QStringLiteral("<p:a xmlns:p='urn:x' p:closed='1'><p:b/></p:a>"),
        QStringLiteral("<\u00e9l\u00e9ment/>"),
        QStringLiteral("<?xml-stylesheet href='a'?><a/>"),
        QStringLiteral("<a>&#0065;&#X41;&#x0041;</a>"),
        QStringLiteral("<a>") + QChar(0xD800) + QStringLiteral("</a>"),
        QStringLiteral("<a>") + QChar(0xDC00) + QStringLiteral("x</a>"),
    };
    for (const QString& text : texts)
        EXPECT_FALSE(readsAlike(text)) << "the fast reader accepted " << shown(text);
}

TEST(XmlSubsetReader, RealCommunityPagesAreReadByTheFastReaderIntoTheSameTree)
{
    // Among the real pages is the games list, which the page client refuses as a stats page; it is
    // still plain XML that the fast reader must read.
    const char* files[] = {"gutomaia-tf2.xml", "gutomaia-l4d2.xml", "gutomaia-portal2.xml", "gutomaia-games.xml"};
    for (const char* file : files) {
        const QString page =
            QString::fromUtf8(realSteamFile(QStringLiteral("community-xml/koraktor-steam-condenser-java/") + QLatin1String(file)));
        ASSERT_FALSE(page.isEmpty()) << file;
        EXPECT_TRUE(readsAlike(page)) << "the fast reader gave up on " << file;
    }
}

TEST(XmlSubsetReader, GeneratedPagesAndTheirBrokenVariantsReadAlike)
{
    // A fixed seed makes every run generate the same pages, so a failure can be repeated.
    std::mt19937 random(20261216);
    // Gives a value from 0 to count-1. Calls such as `spaces[pick(3)]` or `spaces[pick(2)]`
    // therefore draw only from the first entries of a table.
    const auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    const QString spaces[] = {QStringLiteral(""), QStringLiteral(" "), QStringLiteral("\r\n\t"), QStringLiteral("\n"),
                              QStringLiteral("\r"), QStringLiteral("\t ")};
    const QString words[] = {QStringLiteral("ACH_1"), QStringLiteral("a &amp; b"), QStringLiteral("&lt;tag&gt;"),
                             QStringLiteral("&#233;t&#xE9;"), QStringLiteral("&quot;&apos;"), QStringLiteral("\u00e9\U0001F600"),
                             QStringLiteral("x\r\ny"), QStringLiteral("] > ]]")};
    const QString names[] = {QStringLiteral("achievement"), QStringLiteral("apiname"), QStringLiteral("closed"),
                             QStringLiteral("unlockTimestamp"), QStringLiteral("a-b.c_d")};

    // Builds one random element. Each attribute name gets its loop counter as a suffix, so names
    // within one element never repeat. Beyond depth 3 an element is always self-closing, which
    // limits nesting to five levels.
    std::function<QString(int)> element = [&](int depth) {
        const QString name = names[pick(5)];
        QString text = QLatin1Char('<') + name;
        for (int i = pick(3); i > 0; --i) {
            const QChar quote = pick(2) ? QLatin1Char('"') : QLatin1Char('\'');
            // Whitespace may appear around `=`, and a value may end in whitespace inside its
            // quotes.
            text += QLatin1Char(' ') + names[pick(5)] + QString::number(i) + spaces[pick(3)] + QLatin1Char('=')
                  + spaces[pick(2)] + quote + words[pick(8)] + spaces[pick(6)] + quote;
        }
        text += spaces[pick(6)];
        if (depth > 3 || pick(4) == 0)
            return text + QStringLiteral("/>");
        text += QLatin1Char('>');
        for (int i = pick(5); i > 0; --i) {
            switch (pick(6)) {
            case 0: text += element(depth + 1); break;
            // The CDATA content ends with a literal `<&`, which only CDATA allows unescaped.
            case 1: text += QStringLiteral("<![CDATA[") + words[pick(8)] + QStringLiteral("<&]]>"); break;
            case 2: text += QStringLiteral("<!--") + spaces[pick(6)] + QStringLiteral("note-->"); break;
            case 3: text += QStringLiteral("<?keep") + spaces[pick(3)] + QStringLiteral("?>"); break;
            default: text += words[pick(8)] + spaces[pick(6)]; break;
            }
        }
        // The end tag repeats the start tag's name and may have one space before `>`.
        return text + QStringLiteral("</") + name + spaces[pick(2)] + QLatin1Char('>');
    };

    // Characters inserted to break a page: markup delimiters, a CR, a colon for namespaces and a
    // control character.
    const QString marks[] = {QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"), QStringLiteral(";"),
                             QStringLiteral("]"), QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("/"),
                             QStringLiteral("!"), QStringLiteral("?"), QStringLiteral("-"), QStringLiteral("\r"),
                             QStringLiteral("="), QStringLiteral(":"), QStringLiteral("\u0001")};
    int fastlyRead = 0;
    // Each of the 150 pages must be accepted by the fast reader. Its 12 variants take turns to
    // truncate, to delete one character and to insert one mark, and for them only agreement with
    // the stream reader is required.
    for (int page = 0; page < 150; ++page) {
        QString text = pick(2) ? QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") : QString();
        text += spaces[pick(6)] + element(0) + spaces[pick(6)];
        EXPECT_TRUE(readsAlike(text)) << "the fast reader gave up on " << shown(text);
        for (int variant = 0; variant < 12; ++variant) {
            QString broken = text;
            // A generated page always holds at least one element, so it is never empty and `pick`
            // gets a positive count.
            const int at = pick(int(broken.size()));
            switch (variant % 3) {
            case 0: broken.truncate(at); break;
            case 1: broken.remove(at, 1); break;
            default: broken.insert(at, marks[pick(15)]); break;
            }
            // Counts the damaged variants that the fast reader still took.
            fastlyRead += readsAlike(broken) ? 1 : 0;
        }
    }
    // Most damage makes a text malformed, but some leaves it well-formed and still plain.
    EXPECT_GT(fastlyRead, 0);
}

TEST(XmlElementTree, ElementsAnswerTheTableOfQuestions)
{
    QString error;
    // The root has attribute `k` and children `b`, `c` and `b`, with text only inside the two `b`
    // children.
    const std::optional<XmlElementTree> tree = XmlElementTree::parse(QStringLiteral("<a k='1'><b>x</b><c/><b>y</b></a>"), error);
    ASSERT_TRUE(tree) << error.toStdString();
    const XmlElementTree::Element root = tree->root();

    // One row per element, with what each query should answer for it.
    const struct {
        const char* what;
        XmlElementTree::Element element;
        bool isNull;
        QString name;
        QString attribute;
        bool hasAttribute;
        qsizetype childrenNamedB;
        bool hasChildNamedB;
        QString wholeText;
    } cases[] = {
        {"the root", root, false, QStringLiteral("a"), QStringLiteral("1"), true, 2, true, QStringLiteral("xy")},
        {"a child", root.firstChild(u"b"), false, QStringLiteral("b"), QString(), false, 0, false, QStringLiteral("x")},
        {"an absent child", root.firstChild(u"d"), true, QString(), QString(), false, 0, false, QString()},
        {"a default element", XmlElementTree::Element(), true, QString(), QString(), false, 0, false, QString()},
        {"a child of a null element", XmlElementTree::Element().firstChild(u"b"), true, QString(), QString(), false, 0,
         false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.element.isNull(), c.isNull);
        EXPECT_EQ(c.element.name(), c.name);
        EXPECT_EQ(c.element.attribute(u"k"), c.attribute);
        EXPECT_EQ(c.element.hasAttribute(u"k"), c.hasAttribute);
        EXPECT_EQ(c.element.children(u"b").size(), c.childrenNamedB);
        EXPECT_EQ(!c.element.firstChild(u"b").isNull(), c.hasChildNamedB);
        // `wholeText` joins the text of the descendants in order, so the root gives the two `b`
        // texts `x` and `y` as "xy".
        EXPECT_EQ(c.element.wholeText(), c.wholeText);
    }
}
