#pragma once

#include <QWidget>

namespace kestrovin {

// A muted image glyph in the icon's box: no icon, or none to be had.
class AchievementIconPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit AchievementIconPlaceholder(int side, QWidget* parent = nullptr);

    static void paintPlaceholder(QPainter& painter, const QRectF& box, const QWidget* themed);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrovin
