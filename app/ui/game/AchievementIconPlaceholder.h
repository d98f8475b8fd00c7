#pragma once

#include <QWidget>

namespace kestrovin {

// A muted image glyph in the icon's box: no icon, or none to be had.
class AchievementIconPlaceholder : public QWidget {
    Q_OBJECT

public:
    AchievementIconPlaceholder(int side, bool locked, QWidget* parent = nullptr);

    void setLocked(bool locked);
    // The box and glyph, in the locked look for a locked row.
    static void paintPlaceholder(QPainter& painter, const QRectF& box, const QWidget* themed, bool locked);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_locked;
};

} // namespace kestrovin
