#pragma once

#include <QImage>
#include <QWidget>

namespace kestrovin {

// The brand at the top of the sidebar: the app icon and the product word.
class SidebarBrand : public QWidget {
    Q_OBJECT

public:
    explicit SidebarBrand(QWidget* parent = nullptr);

    static constexpr auto iconAsset = "assets/app_icon.png";
    static constexpr int iconSide = 28;
    static constexpr int brandHeight = 64;

    const QImage& icon() const { return m_icon; }

    QSize sizeHint() const override;

signals:
    void iconLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_icon;
};

} // namespace kestrovin
