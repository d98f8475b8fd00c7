#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>

class QPainter;

namespace kestrovin {

// The two colours images are drawn with, taken from the palette by their owner.
struct ImageColors {
    QColor surfaceMuted; // the box while loading, the placeholder's ground
    QColor textMuted;    // the placeholder's icon
};

// A game image as a painter object: it keeps its own state (what it loaded, what it
// falls back to) and paints into whatever rectangle its owner gives it, so grid tiles
// and the game header draw the same objects without a widget per image. It calls its
// change callback when it needs a repaint.
class ImagePainter {
public:
    virtual ~ImagePainter() = default;

    // Paints the image cover-fitted into `rect` (already clipped by the owner).
    virtual void paint(QPainter& painter, const QRectF& rect, const ImageColors& colors) = 0;
    // True while a fade runs; the owner keeps repainting until it ends.
    virtual bool isAnimating() const { return false; }
    // The size it is drawn at changed (device pixels): what it decoded is loaded again
    // at that size, the image shown staying until the new one is there.
    virtual void setDecodeSize(QSize) {}
    // While the picture fades in over the plain loading box and nothing else moves:
    // the fade's opacity now; otherwise nothing. An owner that keeps a rendered copy of
    // the settled picture (paintSettled) can draw that copy at this opacity over the box
    // instead of painting every frame of the fade.
    virtual std::optional<qreal> fadeOverBox() const { return std::nullopt; }
    // Paints what shows once every fade has ended.
    virtual void paintSettled(QPainter& painter, const QRectF& rect, const ImageColors& colors)
    {
        paint(painter, rect, colors);
    }

    void setOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

protected:
    void changed() const
    {
        if (m_onChanged)
            m_onChanged();
    }

private:
    std::function<void()> m_onChanged;
};

} // namespace kestrovin
