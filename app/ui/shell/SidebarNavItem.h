#pragma once

#include "app/ui/kit/AppRoute.h"
#include "app/ui/kit/Icons.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace kestrovin {

class AnimationController;

// One entry of the sidebar: its icon and its label on one line. The active entry has
// the page background, an accent icon and an accent bar along its left edge; a hovered
// one a faint background; the others are muted. Look changes take 150 ms.
class SidebarNavItem : public QWidget {
    Q_OBJECT

public:
    SidebarNavItem(IconRole icon, const QString& label, AppRoute route, QWidget* parent = nullptr);

    AppRoute route() const { return m_route; }
    const QString& label() const { return m_label; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    // The current location, handed down by the sidebar.
    void setLocation(const QString& location);
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int rowHeight = 40;
    static constexpr int accentBarWidth = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IconRole m_icon;
    QString m_label;
    AppRoute m_route;
    std::function<void()> m_onTap;
    bool m_active = false;
    bool m_hovered = false;
    bool m_pressed = false;
    AnimationController* m_activeLook;
    AnimationController* m_hoverLook;
};

// An entry is active on its own path, and (except "/") on every location under it.
bool isActiveEntry(const QString& location, AppRoute route);

} // namespace kestrovin
