/*
 * The label keeps the raw text and derives the shown text (upper-cased for caption and label roles
 * unless case is kept) each time it measures or paints. It paints in one of three ways: without
 * wrapping, one line cut to the width with an ellipsis; wrapped without a limit, a QTextLayout
 * built by layOut and drawn as is; wrapped with a line limit, the strings from linesAt, the last
 * one cut. Every height is the role's line height times a line count, reported through
 * heightForWidth while wrapping. Setters that change the text's size call updateGeometry; colour
 * and alignment only repaint.
 */
#include "app/ui/kit/TextLabel.h"

#include "app/ui/kit/AppTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kestrovin {

TextLabel::TextLabel(const QString& text, TypeRole role, PaletteSlot colorSlot, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_role(role)
    , m_colorSlot(colorSlot)
    , m_font(typeFont(role))
{
    // Fixed vertically by default, so an unwrapped label stays one line tall; setWordWrap loosens
    // this.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text is painted, so assistive tools read it from the accessible name.
    setAccessibleName(text);
    followTheme(this);
}

void TextLabel::setText(const QString& text)
{
    // Equal text returns early and skips a relayout and a repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString TextLabel::shownText() const
{
    return isUpperCaseRole(m_role) && !m_keepsCase ? m_text.toUpper() : m_text;
}

void TextLabel::setColorSlot(PaletteSlot slot)
{
    m_colorSlot = slot;
    update();
}

void TextLabel::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    // A wrapped text is as tall as its lines at the width it gets, so a row beside a
    // taller neighbour must not cap it at one line.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

void TextLabel::setMaxLines(int lines)
{
    // Negative counts fold to 0, which means no limit.
    m_maxLines = qMax(0, lines);
    // A line limit only means something for wrapped text.
    if (m_maxLines > 0 && !m_wordWrap)
        setWordWrap(true);
    updateGeometry();
    update();
}

void TextLabel::setKeepsCase(bool keeps)
{
    m_keepsCase = keeps;
    updateGeometry();
    update();
}

void TextLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextLabel::layOut(QTextLayout& layout, qreal width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Only the horizontal flags apply here; the slots decide vertical placement.
    option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    layout.setFont(m_font);
    layout.beginLayout();
    const qreal lineHeight = typeLineHeight(m_role);
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
}

QString TextLabel::layoutText() const
{
    QString text = shownText();
    // A line separator makes the layout break the line there inside one paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

int TextLabel::lineCount(qreal width) const
{
    // Empty text still counts one line, so the widget keeps one line of height.
    if (m_text.isEmpty())
        return 1;
    QTextLayout layout(layoutText());
    layOut(layout, width);
    const int lines = qMax(1, layout.lineCount());
    return m_maxLines > 0 ? qMin(lines, m_maxLines) : lines;
}

QStringList TextLabel::linesAt(qreal width) const
{
    const QString text = layoutText();
    QTextLayout layout(text);
    layOut(layout, width);
    // Drops the spaces and separators a wrapped line keeps at its end, so they are not shown or
    // counted.
    const auto trimmed = [](QString line) {
        while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator))
            line.chop(1);
        return line;
    };
    QStringList lines;
    const int count = layout.lineCount();
    // With 5 laid-out lines and a limit of 3, cut is true and kept is 2: two whole lines, then the
    // third holds the rest of the text.
    const bool cut = m_maxLines > 0 && count > m_maxLines;
    const int kept = cut ? m_maxLines - 1 : count;
    for (int i = 0; i < kept; ++i) {
        const QTextLine line = layout.lineAt(i);
        lines << trimmed(text.mid(line.textStart(), line.textLength()));
    }
    if (cut) {
        // The last line takes the rest of the text, cut at the width with an ellipsis.
        QString rest = text.mid(layout.lineAt(kept).textStart());
        // Forced breaks in the rest become spaces and simplified() folds whitespace runs, so the
        // rest reads as one line before it is cut.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines << QFontMetricsF(m_font).elidedText(rest.simplified(), Qt::ElideRight, width);
    }
    return lines;
}

QStringList TextLabel::shownLines() const
{
    if (!m_wordWrap)
        return {QFontMetricsF(m_font).elidedText(shownText(), Qt::ElideRight, width())};
    return linesAt(width());
}

QSize TextLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    qreal width = 0;
    // The width is that of the widest line between explicit newlines; wrapping at a narrower width
    // is left to heightForWidth.
    for (const QString& line : shownText().split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    // Counts the newlines of the raw text: one line for each when wrapping, always one when not.
    int lines = m_wordWrap ? 1 + int(m_text.count(QLatin1Char('\n'))) : 1;
    if (m_maxLines > 0)
        lines = qMin(lines, m_maxLines);
    // For body text over two lines the height is ceil(20.25 × 2) = 41.
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(typeLineHeight(m_role) * lines)));
}

QSize TextLabel::minimumSizeHint() const
{
    // Wrapped text may shrink to no width and one line, so a narrow layout can give it less room
    // and let it grow taller.
    if (m_wordWrap)
        return QSize(0, int(std::ceil(typeLineHeight(m_role))));
    return QSize(0, sizeHint().height());
}

int TextLabel::heightForWidth(int width) const
{
    // lineCount already holds the count to the line limit.
    return int(std::ceil(typeLineHeight(m_role) * lineCount(width)));
}

void TextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // PaletteSlot is applied as a member pointer into the widget's palette, so a theme change
    // picks up the new colour on the next paint.
    painter.setPen(paletteOf(this).*m_colorSlot);
    painter.setFont(m_font);
    if (!m_wordWrap) {
        const QString shown = QFontMetricsF(m_font).elidedText(shownText(), Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), int(m_alignment), shown);
        return;
    }
    if (m_maxLines > 0) {
        const qreal lineHeight = typeLineHeight(m_role);
        // Each kept line is centred vertically in its own line-height slot, as layOut does for
        // unlimited text.
        const int flags = int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        const QStringList lines = linesAt(width());
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(0, i * lineHeight, width(), lineHeight), flags, lines[i]);
        return;
    }
    QTextLayout layout(layoutText());
    layOut(layout, width());
    // Lines already carry their positions from layOut, so the layout is drawn at the origin.
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace kestrovin
