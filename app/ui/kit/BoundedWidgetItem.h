#pragma once

#include <QLayoutItem>

class QBoxLayout;

namespace kestrovin {

// The layout item of a widget that ends up narrower than the space a box layout gives
// it: one with a maximum width, or one aligned across that keeps to its preferred
// width. Qt's own item asks such a widget for its height at the full width of the
// space, while it then places it at the narrower width, so wrapped text inside gets
// the height of fewer lines than it shows. This item asks at the width the widget gets.
class BoundedWidgetItem : public QWidgetItemV2 {
public:
    explicit BoundedWidgetItem(QWidget* widget);

    // Adds `widget` to `layout` as addWidget does, through a bounded item.
    static void add(QBoxLayout* layout, QWidget* widget, int stretch = 0, Qt::Alignment alignment = {});

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;

    // The width the widget gets from a space `width` wide, as the item places it.
    int placedWidth(int width) const;
};

} // namespace kestrovin
