/*
 * Lays out a paragraph and paints it with an optional blurred shadow. layoutParagraph turns
 * newlines into line separators and finds the wrap points with one wrapping QTextLayout. It keeps
 * at most maxLines lines, cutting the last one and adding an ellipsis when more were needed, and
 * then sets each kept line again in its own unwrapped QTextLayout, placed for alignment and line
 * height. Paragraph stores these layouts together with each line's metrics. paint draws the
 * layouts once into an offscreen layer, which is blurred and offset to make the shadow, and then
 * draws them again in the style's colour.
 */
#include "engine/canvas/Paragraph.h"

#include "engine/canvas/GaussianBlur.h"

#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// The resolution QFont converts points at when no device is given (QtGui exports it).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace kestrovin {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// One unwrapped line of text in the paragraph's font.
std::shared_ptr<QTextLayout> singleLine(const QString& text, const QFont& font)
{
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Enables QTextLayout's cache, so that the repeated draws in paint can reuse the layout's
    // internal data.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setLineWidth(1e7);
    layout->endLayout();
    return layout;
}

qreal widthOf(const QTextLayout& layout)
{
    // A layout with no line measures 0.
    return layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0.0;
}

// Where the text breaks at this width: (start, length) of each line, trailing blanks and
// line separators left out.
QList<std::pair<int, int>> lineBreaks(const QString& text, const QFont& font, qreal maxWidth)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<std::pair<int, int>> breaks;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(maxWidth, 0.0));
        int length = line.textLength();
        while (length > 0 && text.at(line.textStart() + length - 1).isSpace())
            --length;
        breaks.append({line.textStart(), length});
    }
    layout.endLayout();
    return breaks;
}

// The line's text cut grapheme by grapheme from its end until it and "…" fit.
QString ellipsized(const QString& line, const QFont& font, qreal maxWidth)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    QString kept = line;
    for (;;) {
        QString candidate = kept;
        // Trailing spaces go before "…" is added, so "word " becomes "word…" and not "word …".
        while (!candidate.isEmpty() && candidate.back().isSpace())
            candidate.chop(1);
        candidate += ellipsis;
        // Once nothing is left, a lone "…" is answered even if it is wider than maxWidth.
        if (kept.isEmpty() || widthOf(*singleLine(candidate, font)) <= maxWidth)
            return candidate;
        graphemes.setPosition(int(kept.size()));
        const qsizetype previous = graphemes.toPreviousBoundary();
        // toPreviousBoundary answers -1 when there is no earlier boundary, which empties the text.
        kept.truncate(previous < 0 ? 0 : previous);
    }
}

qreal sigmaForBlurRadius(qreal radius)
{
    // A radius of 6 gives a sigma of 3.96. A radius of 0 or less gives 0, which gaussianBlur
    // treats as no blur.
    return radius > 0 ? radius * 0.57735 + 0.5 : 0.0;
}

} // namespace

QFont paragraphFont(const ParagraphStyle& style)
{
    // QFont takes whole pixel sizes only, so the size goes in as points at the
    // resolution fonts are made for; QTextLayout then sets it at exactly pixelSize
    // (13.5 stays 13.5). The font keeps that default resolution: at any other, Qt
    // rescales absolute letter spacing by a whole-number ratio and may lose it.
    QFont font(style.family);
    // Clamped to the 1 to 1000 range that QFont weights use.
    font.setWeight(QFont::Weight(std::clamp(style.weight, 1, 1000)));
    // If the default resolution is 96 dpi, a pixelSize of 13.5 becomes 10.125 pt.
    font.setPointSizeF(style.pixelSize * 72.0 / qt_defaultDpiY());
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    font.setKerning(true);
    return font;
}

qreal Paragraph::longestLine() const
{
    qreal widest = 0;
    for (const ParagraphLine& line : m_lines)
        widest = std::max(widest, line.width);
    return widest;
}

Paragraph layoutParagraph(const QString& text, qreal maxWidth, const ParagraphStyle& style)
{
    Paragraph paragraph;
    paragraph.m_style = style;
    paragraph.m_font = paragraphFont(style);
    paragraph.m_width = maxWidth;

    QString source = text;
    // A line separator forces a break where the newline was, inside a single layout.
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QList<std::pair<int, int>> breaks = lineBreaks(source, paragraph.m_font, maxWidth);
    if (breaks.isEmpty())
        breaks.append({0, 0});

    QStringList lineTexts;
    const int limit = style.maxLines > 0 ? style.maxLines : int(breaks.size());
    for (int i = 0; i < std::min<int>(limit, int(breaks.size())); ++i)
        lineTexts << source.mid(breaks[i].first, breaks[i].second);
    // This can only be true when maxLines is above 0. The lines after the limit are dropped, and
    // only the last kept line is cut.
    if (breaks.size() > limit) {
        paragraph.m_exceeded = true;
        lineTexts.back() = ellipsized(lineTexts.back(), paragraph.m_font, maxWidth);
    }

    const Qt::Alignment horizontal = style.alignment & Qt::AlignHorizontal_Mask;
    qreal top = 0;
    for (const QString& lineText : std::as_const(lineTexts)) {
        auto layout = singleLine(lineText, paragraph.m_font);
        QTextLine line = layout->lineAt(0);
        const qreal glyphHeight = line.ascent() + line.descent();
        const qreal boxHeight = style.lineHeight > 0 ? style.lineHeight * style.pixelSize : glyphHeight;
        // Extra height is shared above and below in proportion to ascent and descent.
        const qreal baseline = top + (glyphHeight > 0 ? line.ascent() * boxHeight / glyphHeight : 0);
        const qreal width = line.naturalTextWidth();
        qreal left = 0;
        if (horizontal & Qt::AlignHCenter)
            left = (maxWidth - width) / 2;
        else if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
            left = maxWidth - width;
        // setPosition takes the top of the line, so subtracting the ascent puts the glyph baseline
        // exactly at baseline.
        line.setPosition(QPointF(left, baseline - line.ascent()));

        ParagraphLine entry;
        entry.text = lineText;
        entry.box = QRectF(0, top, maxWidth, boxHeight);
        entry.left = left;
        entry.width = width;
        entry.baseline = baseline;
        paragraph.m_lines.append(entry);
        // m_layouts stays index-aligned with m_lines.
        paragraph.m_layouts.push_back(std::move(layout));
        top += boxHeight;
    }
    paragraph.m_height = top;
    return paragraph;
}

void Paragraph::paint(QPainter& painter, QPointF topLeft) const
{
    if (m_style.shadow && m_style.shadow->color.alpha() > 0) {
        const ParagraphShadow& shadow = *m_style.shadow;
        const qreal sigma = sigmaForBlurRadius(shadow.blurRadius);
        // Three sigma of blur plus a spare pixel on each side, in logical pixels.
        const int margin = int(std::ceil(3 * sigma)) + 1;
        const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The layer is sized in device pixels. At scale 2, a 100 × 20 paragraph with a margin of
        // 13 gets a 252 × 92 image.
        QImage layer(QSize(int(std::ceil((m_width + 2 * margin) * scale)),
                           int(std::ceil((m_height + 2 * margin) * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        if (!layer.isNull()) {
            // With this device-pixel ratio set, the layouts are drawn in logical coordinates.
            layer.setDevicePixelRatio(scale);
            layer.fill(Qt::transparent);
            {
                QPainter shadowPainter(&layer);
                shadowPainter.setPen(shadow.color);
                for (const auto& layout : m_layouts)
                    layout->draw(&shadowPainter, QPointF(margin, margin));
            }
            // The blur works on device pixels, so sigma is scaled the same way as the layer.
            const QImage blurred = gaussianBlur(layer, sigma * scale);
            // Subtracting the margin undoes the (margin, margin) offset the layouts were drawn at,
            // so only shadow.offset moves the shadow.
            painter.drawImage(topLeft + shadow.offset - QPointF(margin, margin), blurred);
        }
    }
    // save and restore keep the pen change from reaching the caller's painter.
    painter.save();
    painter.setPen(m_style.color);
    for (const auto& layout : m_layouts)
        layout->draw(&painter, topLeft);
    painter.restore();
}

} // namespace kestrovin
