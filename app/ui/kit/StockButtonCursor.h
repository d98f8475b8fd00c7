#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrovin {

// Gives stock push and tool buttons below a root the pointing-hand cursor every
// clickable surface of the app shows; a button that sets a cursor of its own keeps it.
class StockButtonCursor : public QObject {
    Q_OBJECT
public:
    explicit StockButtonCursor(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_root;
};

} // namespace kestrovin
