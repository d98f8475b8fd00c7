#pragma once

#include <QAbstractButton>

namespace kestrovin {

// The cross at the end of the search box that empties it.
class SearchClearButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SearchClearButton(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrovin
