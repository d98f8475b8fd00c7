/*
 * Passes the window control channel's events on to placement saving: a move, resize, maximize or
 * unmaximize restarts the capturer's debounce, and a close request goes to the close flusher.
 * registerWith calls shared_from_this, so the listener must already be owned by a shared_ptr when
 * it is called.
 */
#include "app/startup/window/WindowPlacementListener.h"

#include "app/core/AppLog.h"
#include "app/startup/window/CloseFlusher.h"
#include "app/startup/window/PlacementCapturer.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/ChannelRegistry.h"

namespace kestrovin {

WindowPlacementListener::WindowPlacementListener(std::shared_ptr<PlacementCapturer> capturer,
                                                 std::shared_ptr<CloseFlusher> flusher)
    : m_capturer(std::move(capturer))
    , m_flusher(std::move(flusher))
{
}

WindowPlacementListener::~WindowPlacementListener() = default;

void WindowPlacementListener::registerWith(ChannelRegistry* registry)
{
    // The closure holds a strong reference, so the listener stays alive as long as the registry
    // keeps the closure; only the event name is used, never its payload.
    registry->listen(QString::fromLatin1(channels::windowControl),
                     [self = shared_from_this()](const QString& name, const QVariant&) { self->handleEvent(name); });
}

void WindowPlacementListener::handleEvent(const QString& name)
{
    if (name == QLatin1String("moved") || name == QLatin1String("resized") || name == QLatin1String("maximize")
        || name == QLatin1String("unmaximize")) {
        m_capturer->scheduleCapture();
    } else if (name == QLatin1String("close")) {
        logDebug(QStringLiteral("the user asked to close the window"));
        // The returned task is not awaited, so this handler does not wait for the close to finish.
        m_flusher->closeWindowGracefully();
    }
    // Everything else (focus, minimize, full screen, the live "move"/"resize" of a
    // drag, ...) does not change what is saved.
}

} // namespace kestrovin
