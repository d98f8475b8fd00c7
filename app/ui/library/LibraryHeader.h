#pragma once

#include "app/core/model/LibraryFilter.h"

#include <QWidget>

namespace kestrovin {

class Container;
class LibraryFilterChips;

// "Games" over the count of the whole library, with the filter chips at the right
// once there is at least one game.
class LibraryHeader : public QWidget {
    Q_OBJECT
public:
    explicit LibraryHeader(Container& container, QWidget* parent = nullptr);

    void setCount(qint64 count);
    void setFilter(LibraryFilter filter);
    qint64 count() const { return m_count; }
    // The count as shown: upper case.
    QString countText() const;
    LibraryFilterChips* chips() const { return m_chips; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChips();

    qint64 m_count = 0;
    LibraryFilterChips* m_chips = nullptr;
};

} // namespace kestrovin
