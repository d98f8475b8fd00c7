#include "app/ui/kit/BoundedWidgetItem.h"

#include <QBoxLayout>
#include <QWidget>

namespace kestrovin {

BoundedWidgetItem::BoundedWidgetItem(QWidget* widget)
    : QWidgetItemV2(widget)
{
}

void BoundedWidgetItem::add(QBoxLayout* layout, QWidget* widget, int stretch, Qt::Alignment alignment)
{
    // addWidget makes the widget a child of the layout's widget (and shows it when that
    // one shows); its stock item is then swapped for this one in the same place.
    layout->addWidget(widget, stretch, alignment);
    const int index = layout->indexOf(widget);
    delete layout->takeAt(index);
    auto* item = new BoundedWidgetItem(widget);
    item->setAlignment(alignment);
    layout->insertItem(index, item);
    layout->setStretch(index, stretch);
}

int BoundedWidgetItem::placedWidth(int width) const
{
    // As QWidgetItem::setGeometry sizes the widget: no wider than its maximum, and with
    // a horizontal alignment no wider than its size hint.
    int placed = qMin(width, widget()->maximumWidth());
    if (alignment() & Qt::AlignHorizontal_Mask)
        placed = qMin(placed, sizeHint().width());
    return placed;
}

int BoundedWidgetItem::heightForWidth(int width) const
{
    return QWidgetItemV2::heightForWidth(placedWidth(width));
}

int BoundedWidgetItem::minimumHeightForWidth(int width) const
{
    return QWidgetItemV2::minimumHeightForWidth(placedWidth(width));
}

} // namespace kestrovin
