/*
 * Paints one updated game as a single line. The name is elided to fit. A library game is drawn in
 * the accent colour with a library mark after the name; any other game is drawn muted and without
 * a mark.
 */
#include "app/ui/shell/ContentUpdateRow.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/Icons.h"
#include "app/ui/kit/TypeScale.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrovin {

namespace {

constexpr int markSide = 14;
constexpr int nameMarkGap = 8;

} // namespace

ContentUpdateRow::ContentUpdateRow(UpdatedGame game, QWidget* parent)
    : QWidget(parent)
    , m_game(std::move(game))
{
    setAccessibleName(m_game.name);
    followTheme(this);
}

QSize ContentUpdateRow::sizeHint() const
{
    const QFontMetricsF metrics(typeFont(TypeRole::body));
    // The width fits the full name plus the gap and the mark: a 100.4-pixel name gives 100.4 + 8 +
    // 14, rounded up to 123.
    return QSize(qCeil(metrics.horizontalAdvance(m_game.name) + nameMarkGap + markSide), rowHeight);
}

QSize ContentUpdateRow::minimumSizeHint() const
{
    // When squeezed, the row keeps room for little more than two marks, and paintEvent elides the
    // name.
    return QSize(markSide * 2, rowHeight);
}

void ContentUpdateRow::paintEvent(QPaintEvent*)
{
    const AppPalette& palette = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_game.inLibrary ? palette.accent : palette.textMuted;
    const QFont font = typeFont(TypeRole::body);
    const QFontMetricsF metrics(font);
    // Only library games give up the gap and the mark's width from the text's room.
    const qreal room = width() - (m_game.inLibrary ? nameMarkGap + markSide : 0);
    const QString shown = metrics.elidedText(m_game.name, Qt::ElideRight, room);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (m_game.inLibrary) {
        // The mark follows the text as drawn, so it sits right after an elided name too.
        const qreal left = metrics.horizontalAdvance(shown) + nameMarkGap;
        paintIcon(painter, IconRole::library, QRectF(left, (height() - markSide) / 2.0, markSide, markSide), color);
    }
}

} // namespace kestrovin
