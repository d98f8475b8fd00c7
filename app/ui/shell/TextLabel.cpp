/*
 * A painted label: text in its role's font, in a palette colour chosen by member pointer,
 * upper-cased for roles that ask for it. Without wrapping it is one elided line of fixed height.
 * With wrapping it lays out lines through QTextLayout at a fixed per-role line height and answers
 * height-for-width. layOut is shared by lineCount and paintEvent, so the lines measured are the
 * lines painted.
 */
#include "app/ui/shell/TextLabel.h"

#include "app/ui/shell/AppTheme.h"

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
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text is painted, so assistive tools read it from the accessible name.
    setAccessibleName(text);
    followTheme(this);
}

void TextLabel::setText(const QString& text)
{
    // The same text returns early, skipping relayout and repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so layouts must ask again.
    updateGeometry();
    update();
}

QString TextLabel::shownText() const
{
    return isUpperCaseRole(m_role) ? m_text.toUpper() : m_text;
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

void TextLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextLabel::layOut(QTextLayout& layout, qreal width) const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    layout.setFont(m_font);
    layout.beginLayout();
    const qreal lineHeight = typeLineHeight(m_role);
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Each line gets a slot of the role's line height and is centred in it, so spacing does
        // not follow the font's own height: with a 20-pixel slot and a 16-pixel line, the line
        // sits 2 pixels down.
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    layout.endLayout();
}

int TextLabel::lineCount(qreal width) const
{
    // Empty text still counts as one line, so an empty wrapped label keeps one line's height.
    if (m_text.isEmpty())
        return 1;
    QString text = shownText();
    // Newlines become Unicode line separators, which QTextLayout breaks lines on.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text);
    layOut(layout, width);
    return qMax(1, layout.lineCount());
}

QSize TextLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    qreal width = 0;
    for (const QString& line : shownText().split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    // Width is the widest newline-separated piece plus one pixel. Height counts one line per
    // newline only when wrapping: "a\nb" is two lines tall wrapped, one otherwise.
    const int lines = m_wordWrap ? 1 + int(m_text.count(QLatin1Char('\n'))) : 1;
    return QSize(int(std::ceil(width)) + 1, int(std::ceil(typeLineHeight(m_role) * lines)));
}

QSize TextLabel::minimumSizeHint() const
{
    if (m_wordWrap)
        return QSize(0, int(std::ceil(typeLineHeight(m_role))));
    // Width may shrink to zero because the text elides or wraps; height never drops below the
    // hint.
    return QSize(0, sizeHint().height());
}

int TextLabel::heightForWidth(int width) const
{
    return int(std::ceil(typeLineHeight(m_role) * lineCount(width)));
}

void TextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read from the current palette on each paint, so a theme change shows on the
    // next repaint.
    painter.setPen(paletteOf(this).*m_colorSlot);
    painter.setFont(m_font);
    if (!m_wordWrap) {
        // Unwrapped text is elided to the widget's full width.
        const QString shown = QFontMetricsF(m_font).elidedText(shownText(), Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), int(m_alignment), shown);
        return;
    }
    QString text = shownText();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text);
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace kestrovin
