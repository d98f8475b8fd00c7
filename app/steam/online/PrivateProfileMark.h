#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kestrovin {

// The private-profile mark of the current account, kept by the Steam Web API client so
// that every reader of player data sees it. The Community reader asks it before reading
// and sets it when a page's zero unlocks contradict the local stats files.
class PrivateProfileMark {
public:
    using IsMarkedPrivate = std::function<bool(const QString& steamId)>;
    using MarkPrivate = std::function<void(const QString& steamId)>;

    PrivateProfileMark() = default;
    PrivateProfileMark(QString steamId, IsMarkedPrivate isMarkedPrivate, MarkPrivate markPrivate)
        : m_steamId(std::move(steamId))
        , m_isMarkedPrivate(std::move(isMarkedPrivate))
        , m_markPrivate(std::move(markPrivate))
    {
    }

    // The mark as kept by a Web API client: anything with isMarkedPrivate(steamId) and
    // markPrivate(steamId).
    template<typename WebApi>
    static PrivateProfileMark of(std::shared_ptr<WebApi> webApi, QString steamId)
    {
        return PrivateProfileMark(
            std::move(steamId), [webApi](const QString& id) { return webApi->isMarkedPrivate(id); },
            [webApi](const QString& id) { webApi->markPrivate(id); });
    }

    const QString& steamId() const { return m_steamId; }

    // False when there is no Steam id.
    bool isAccountMarkedPrivate() const
    {
        return !m_steamId.isEmpty() && m_isMarkedPrivate && m_isMarkedPrivate(m_steamId);
    }
    // Nothing when there is no Steam id.
    void markAccountPrivate() const
    {
        if (!m_steamId.isEmpty() && m_markPrivate)
            m_markPrivate(m_steamId);
    }

private:
    QString m_steamId;
    IsMarkedPrivate m_isMarkedPrivate;
    MarkPrivate m_markPrivate;
};

} // namespace kestrovin
