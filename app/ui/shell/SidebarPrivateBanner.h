#pragma once

#include <QWidget>

#include <functional>

namespace kestrovin {

class AnimationController;
class Container;
class HolderWatcher;

// A warning panel at the foot of the sidebar while the Steam account is known to be
// private: an alert icon, "Account is private" and an arrow. It brightens while
// hovered and its arrow slides a little to the right.
class SidebarPrivateBanner : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the banner.
    explicit SidebarPrivateBanner(Container& container, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int bannerHeight = 40;
    static constexpr qreal arrowSlide = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();

    HolderWatcher* m_watcher;
    AnimationController* m_hoverLook;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace kestrovin
