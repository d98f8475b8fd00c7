#pragma once

#include "app/core/model/AchievementIconStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class IconLoadLimiter;

// Finds a local file for an achievement icon; none when there is none. A failure
// counts as none.
using AchievementIconLookup = std::function<QCoro::Task<std::optional<QString>>(qint64 appId, QString iconName)>;

// Decides where one achievement icon comes from: Steam's local library cache when the
// file is there, else the image server once a slot of the limiter is free. Its icon and
// its resolving coroutine share it, so a lookup or a slot that arrives after the icon
// is gone finds it disposed and changes nothing. UI thread only.
class AchievementIconResolver final : public QObject {
    Q_OBJECT

public:
    // Starts resolving at once.
    static std::shared_ptr<AchievementIconResolver> create(qint64 appId, std::optional<QString> iconName,
                                                           AchievementIconLookup lookup, IconLoadLimiter& limiter);

    AchievementIconStatus status() const { return m_status; }
    const std::optional<QString>& file() const { return m_file; }
    qint64 appId() const { return m_appId; }
    const std::optional<QString>& iconName() const { return m_iconName; }
    bool holdsSlot() const { return m_holdsSlot; }
    bool released() const { return m_released; }
    bool disposed() const { return m_disposed; }

    // Gives the limiter's slot back, at most once, and only when one is held.
    void release();
    // Ends it: gives a held slot back and stops telling listeners anything.
    void dispose();

Q_SIGNALS:
    void statusChanged();

private:
    AchievementIconResolver(qint64 appId, std::optional<QString> iconName, IconLoadLimiter& limiter);
    static QCoro::Task<> resolve(std::shared_ptr<AchievementIconResolver> self, AchievementIconLookup lookup);
    void setStatus(AchievementIconStatus status);

    qint64 m_appId;
    std::optional<QString> m_iconName;
    IconLoadLimiter* m_limiter;
    AchievementIconStatus m_status = AchievementIconStatus::resolving;
    std::optional<QString> m_file;
    bool m_holdsSlot = false;
    bool m_released = false;
    bool m_disposed = false;
};

} // namespace kestrovin
