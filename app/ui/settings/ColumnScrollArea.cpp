#include "app/ui/settings/ColumnScrollArea.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrovin {

ColumnScrollArea::ColumnScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(40, 36, 40, 48);
    row->setSpacing(0);

    m_column = new QWidget(content);
    m_column->setMaximumWidth(columnMaxWidth);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(32);
    m_columnLayout->addStretch(1);

    row->addWidget(m_column, 1, Qt::AlignTop);
    row->addStretch(0);
    setWidget(content);
    // After setWidget, which turns the content's own fill on: the page's grain shows
    // through the content, not a flat window colour.
    content->setAutoFillBackground(false);
}

void ColumnScrollArea::addToColumn(QWidget* widget)
{
    // Before the closing stretch, so the column stays packed at the top.
    m_columnLayout->insertWidget(m_columnLayout->count() - 1, widget);
}

} // namespace kestrovin
