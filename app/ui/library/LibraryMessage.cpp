/*
 * Keeps a message and an inset, and paints the text in the body font and muted colour,
 * word-wrapped and centred in the widget's rect shrunk by the inset on every side.
 */
#include "app/ui/library/LibraryMessage.h"

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"

#include <QPainter>

namespace kestrovin {

LibraryMessage::LibraryMessage(QWidget* parent)
    : QWidget(parent)
{
    followTheme(this);
}

void LibraryMessage::setMessage(const QString& text, qreal inset)
{
    // Repaints only when the text or the inset changes.
    if (text == m_text && inset == m_inset)
        return;
    m_text = text;
    m_inset = inset;
    update();
}

void LibraryMessage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(typeFont(TypeRole::body));
    painter.setPen(paletteOf(this).textMuted);
    const QRectF box = QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_text);
}

} // namespace kestrovin
