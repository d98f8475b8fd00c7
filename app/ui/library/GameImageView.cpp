/*
 * Hosts an ImagePainter in a widget. The painter's change notices trigger repaints, and a 16 ms
 * periodic clock keeps repainting while the painter reports an animation, cancelling itself once
 * it ends.
 */
#include "app/ui/library/GameImageView.h"

#include "app/ui/kit/AppPalette.h"
#include "app/ui/kit/AppTheme.h"
#include "engine/async/Clock.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrovin {

ImageColors imageColorsOf(const QWidget* widget)
{
    const AppPalette& palette = paletteOf(widget);
    return ImageColors{palette.surfaceMuted, palette.textMuted};
}

GameImageView::GameImageView(std::unique_ptr<ImagePainter> image, qreal cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_radius(cornerRadius)
{
    // The widget is not opaque: rounded corners leave the area outside the clip to the parent.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    followTheme(this);
    m_image->setOnChanged([this] { imageChanged(); });
}

GameImageView::~GameImageView() = default;

void GameImageView::imageChanged()
{
    update();
    // Only one ticker runs; a change during an animation just repaints.
    if (m_image->isAnimating() && !m_ticker.isActive()) {
        m_ticker = Clock::current().periodic(Clock::Duration(16), [this] {
            update();
            if (!m_image->isAnimating())
                m_ticker.cancel();
        });
    }
}

void GameImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // A zero radius skips the clip path entirely.
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    m_image->paint(painter, box, imageColorsOf(this));
}

} // namespace kestrovin
