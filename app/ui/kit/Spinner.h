#pragma once

#include "engine/async/TimerHandle.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace kestrovin {

// A turning arc that says "working". Accent by default; it turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

    // Draws one frame of the spinner into `rect`; `timeMs` picks the angle.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color, qint64 timeMs);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TimerHandle m_ticker;
};

} // namespace kestrovin
