/*
 * Draws a 270° arc that turns once every 900 ms. Other painters can call the static paint with
 * their own clock time, and the widget calls it with the accent colour. The widget repaints on a
 * 40 ms ticker that starts when shown and is cancelled when hidden, so it turns only while
 * visible.
 */
#include "app/ui/kit/Spinner.h"

#include "app/ui/kit/AppTheme.h"
#include "engine/async/Clock.h"

#include <QPainter>

namespace kestrovin {

namespace {
constexpr qint64 turnMs = 900;
constexpr auto frame = std::chrono::milliseconds(40);
} // namespace

Spinner::Spinner(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    followTheme(this);
}

void Spinner::paint(QPainter& painter, const QRectF& rect, const QColor& color, qint64 timeMs)
{
    const qreal side = qMin(rect.width(), rect.height());
    // The pen is an eighth of the side but at least 1.5 px, and the square is inset by half the
    // pen so the stroke stays inside rect.
    const qreal pen = qMax<qreal>(1.5, side / 8);
    const QRectF square(rect.center().x() - side / 2 + pen / 2, rect.center().y() - side / 2 + pen / 2, side - pen,
                        side - pen);
    // Qt arc angles are in sixteenths of a degree. Example: 450 ms into a turn gives
    // -(450*360*16/900) = -2880, a half turn.
    const int startAngle = -int((timeMs % turnMs) * 360 * 16 / turnMs);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(square, startAngle, 270 * 16);
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), paletteOf(this).accent, Clock::current().monotonicMs());
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_ticker = Clock::current().periodic(frame, [this] { update(); });
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_ticker.cancel();
    QWidget::hideEvent(event);
}

} // namespace kestrovin
