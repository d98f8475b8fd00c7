#pragma once

#include <QImage>

class QPainter;

namespace kestrovin {

// A decoded icon and, made once on first need, its locked look.
class IconPicture {
public:
    IconPicture() = default;
    explicit IconPicture(QImage image)
        : m_image(std::move(image))
    {
    }

    bool isNull() const { return m_image.isNull(); }
    const QImage& image() const { return m_image; }
    const QImage& shown(bool locked);

    // Fills `box` (cover fit, centred) clipped to its rounded corners.
    void paint(QPainter& painter, const QRectF& box, qreal radius, bool locked);

private:
    QImage m_image;
    QImage m_locked;
};

} // namespace kestrovin
