#pragma once

#include "app/core/model/AchievementIconStatus.h"
#include "app/ui/game/AchievementIconImages.h"
#include "app/ui/game/AchievementIconResolver.h"
#include "app/ui/game/IconPicture.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace kestrovin {

class Container;

// An achievement's icon in a small rounded box: the local file when Steam cached one,
// else the image server's, else a placeholder; greyed for a locked row. It resolves
// only while active (the list keeps only icons near the viewport active): activating
// makes a resolver, deactivating disposes it.
class AchievementIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultSide = 34;

    AchievementIcon(Container& container, qint64 appId, std::optional<QString> iconName, bool unlocked,
                    QWidget* parent = nullptr);
    ~AchievementIcon() override;

    // A new app id or icon name replaces the resolver; a change of `unlocked` alone
    // keeps it.
    void setConfiguration(qint64 appId, std::optional<QString> iconName, bool unlocked);
    void setActive(bool active);
    bool isActive() const { return m_active; }

    // Null while inactive.
    AchievementIconResolver* resolver() const { return m_resolver.get(); }
    // What the box shows now.
    std::optional<AchievementIconStatus> status() const;
    bool showsLocalImage() const { return !m_localPicture.isNull(); }
    QWidget* shownChild() const { return m_child; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void makeResolver();
    void disposeResolver();
    void rebuild();
    void showNetworkIcon();
    void clearChild();
    static QCoro::Task<> loadLocal(QPointer<AchievementIcon> self, AchievementImageLoad load, QUrl url, QSize size,
                                   quint64 generation);

    Container* m_container;
    qint64 m_appId;
    std::optional<QString> m_iconName;
    bool m_unlocked;
    bool m_active = false;
    std::shared_ptr<AchievementIconResolver> m_resolver;
    // Counts resolvers, so a local decode that ends after its resolver went is dropped.
    quint64 m_generation = 0;
    QWidget* m_child = nullptr;
    IconPicture m_localPicture;
    bool m_localPending = false;
};

} // namespace kestrovin
