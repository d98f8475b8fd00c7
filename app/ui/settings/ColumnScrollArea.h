#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace kestrovin {

// A vertical scroll view holding one column of limited width at its top left, the
// layout of the settings-style pages. It draws no background of its own, so the panel
// it sits on shows through.
class ColumnScrollArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int columnMaxWidth = 680;

    explicit ColumnScrollArea(QWidget* parent = nullptr);

    // Adds a widget under the ones already in the column.
    void addToColumn(QWidget* widget);
    QWidget* column() const { return m_column; }

private:
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
};

} // namespace kestrovin
