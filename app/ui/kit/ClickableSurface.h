#pragma once

#include "app/ui/kit/AppPalette.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kestrovin {

// A surface that runs its tap action on a click: it fills with the hover colour while
// the pointer is over it, darkens a little while pressed, shows the pointing hand and
// clips its fill to its corner radius. Without a tap action it is inert: no hover, no
// cursor, and clicks go on to the widget below.
class ClickableSurface : public QWidget {
    Q_OBJECT
public:
    explicit ClickableSurface(QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return bool(m_onTap); }
    void setHoverSlot(PaletteSlot slot);
    void setBorderRadius(qreal radius);
    qreal borderRadius() const { return m_borderRadius; }

    // The surface's one child, stretched over it; replaces (and deletes) the previous one.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    bool isHovered() const { return m_hovered && isTappable(); }
    bool isPressed() const { return m_pressed && isTappable(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Paints the hover and press fills; subclasses paint around it.
    void paintInk(QPainter& painter);
    QPainterPath inkShape() const;

private:
    void updateCursor();

    std::function<void()> m_onTap;
    PaletteSlot m_hoverSlot = &AppPalette::surface;
    qreal m_borderRadius = 0;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace kestrovin
