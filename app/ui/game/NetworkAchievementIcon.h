#pragma once

#include "app/ui/game/AchievementIconImages.h"
#include "app/ui/game/IconPicture.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kestrovin {

class AchievementIconResolver;

// An icon from Steam's image server, through the image cache. It shows the placeholder
// while it loads and after a failed load (no retry). Its first build hands the
// resolver's slot back: the limiter paces the starts of loads, not their downloads.
class NetworkAchievementIcon : public QWidget {
    Q_OBJECT

public:
    NetworkAchievementIcon(std::shared_ptr<AchievementIconResolver> resolver, AchievementImageLoad load, int side,
                           bool locked, QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool hasImage() const { return !m_picture.isNull(); }
    bool hasFailed() const { return m_failed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<> load(QPointer<NetworkAchievementIcon> self, AchievementImageLoad load, QUrl url, QSize size);

    IconPicture m_picture;
    bool m_locked;
    bool m_failed = false;
};

} // namespace kestrovin
