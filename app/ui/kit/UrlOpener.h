#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>

namespace kestrovin {

class ChannelRegistry;

// The platform's URL opener, reached over the host's URL-launcher channel: it opens a
// link in the user's default application (the browser for web links).
class UrlOpener {
public:
    // With no registry given, the one the engine view installed.
    explicit UrlOpener(ChannelRegistry* registry = nullptr);

    // True when the platform opened the link, false when it could not. A failing
    // platform call reaches the caller as a PlatformException.
    QCoro::Task<bool> open(QUrl url) const;

private:
    QPointer<ChannelRegistry> m_registry;
};

// Opens the link with the default opener; see UrlOpener::open.
QCoro::Task<bool> openExternalUrl(QUrl url);

} // namespace kestrovin
