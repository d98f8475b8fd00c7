/*
 * The URL is sent fully encoded as the "url" argument of an "openUrl" call on the URL-launcher
 * method channel, and the answer is read as a bool.
 */
#include "app/ui/kit/UrlOpener.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QVariantMap>

namespace kestrovin {

UrlOpener::UrlOpener(ChannelRegistry* registry)
    : m_registry(registry)
{
}

QCoro::Task<bool> UrlOpener::open(QUrl url) const
{
    const MethodChannel channel(QString::fromLatin1(channels::urlLauncher), m_registry.data());
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("url"), url.toString(QUrl::FullyEncoded));
    const QVariant answer = co_await channel.invoke(QString::fromLatin1("openUrl"), arguments);
    co_return answer.toBool();
}

QCoro::Task<bool> openExternalUrl(QUrl url)
{
    // A default opener with no registry given.
    const UrlOpener opener;
    co_return co_await opener.open(std::move(url));
}

} // namespace kestrovin
