#pragma once

#include <QProxyStyle>

namespace kestrovin {

// The style stock widgets draw with: Fusion, with what the kit draws its own way.
// Tool tips are popovers, framed by a hairline in the theme's border colour (the
// stock frame takes the tip's text colour).
class KitStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes Fusion as the base style.
    KitStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace kestrovin
