#include "host/plugins/WindowControlPlugin.h"

#include "engine/async/Clock.h"
#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"
#include "host/plugins/CloseRequestTrace.h"
#include "host/plugins/WindowControlLog.h"
#include "host/plugins/WindowFrameProbe.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

namespace kestrovin::host {

namespace {

// Watches the main window and turns its events into named channel events; while close
// prevention is on, a close request becomes a "close" event and the window stays.
class WindowEventRelay : public QObject {
public:
    WindowEventRelay(QWidget* window, PluginRegistrar* registrar)
        : QObject(window)
        , m_window(window)
        , m_registrar(registrar)
        , m_wasMaximized(window->isMaximized())
    {
        window->installEventFilter(this);
    }

    bool preventClose = false;
    // Set once a close has been asked for, even one held back to save first: the window
    // is on its way out and must not be shown again.
    bool closeRequested = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Move:
            send(QStringLiteral("moved"));
            break;
        case QEvent::Resize:
            send(QStringLiteral("resized"));
            break;
        case QEvent::WindowStateChange: {
            const bool maximized = m_window->isMaximized();
            if (maximized != m_wasMaximized)
                send(maximized ? QStringLiteral("maximize") : QStringLiteral("unmaximize"));
            m_wasMaximized = maximized;
            break;
        }
        case QEvent::Close:
            closeRequested = true;
            if (preventClose) {
                qCDebug(windowControlLog, "close request held back for the app to save first");
                event->ignore();
                send(QStringLiteral("close"));
                return true;
            }
            qCDebug(windowControlLog, "close request let through");
            break;
        default:
            break;
        }
        return false;
    }

private:
    void send(const QString& name) { m_registrar->sendEvent(QString::fromLatin1(channels::windowControl), name); }

    QPointer<QWidget> m_window;
    PluginRegistrar* m_registrar;
    bool m_wasMaximized;
};

// Answers a "show" once the window system has put the shown window on screen (framed
// by the window manager), so that what is read next is the bounds it was given.
class ExposureWait : public QObject {
public:
    ExposureWait(QWindow* window, ChannelReply reply)
        : QObject(window)
        , m_reply(std::move(reply))
    {
        window->installEventFilter(this);
        // Bounded: a window system that never tells still gets its answer.
        m_timeLimit = Clock::current().singleShot(exposureTimeLimit, [this] { answer(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            answer();
        return false;
    }

private:
    static constexpr auto exposureTimeLimit = std::chrono::seconds(1);

    void answer()
    {
        m_reply.success();
        m_timeLimit.cancel();
        deleteLater();
    }

    ChannelReply m_reply;
    // Cancelled when the wait ends or goes with its window.
    TimerHandle m_timeLimit;
};

struct WindowControl {
    PluginRegistrar* registrar = nullptr;
    QPointer<WindowEventRelay> relay;
    // Started with the plug-in, long before start-up places the window.
    WindowFrameProbe frameProbe;
    CloseRequestTrace closeTrace;

    QWidget* window() const
    {
        QWidget* view = registrar->view();
        QWidget* top = view ? view->window() : nullptr;
        if (!top) {
            throw PlatformException({QString::fromLatin1(channel_errors::unavailable),
                                     QStringLiteral("There is no main window"), {}});
        }
        return top;
    }

    bool closeRequested() const { return relay && relay->closeRequested; }

    WindowEventRelay* ensureRelay()
    {
        if (!relay)
            relay = new WindowEventRelay(window(), registrar);
        return relay;
    }

    // What the window manager adds around the client area: the window's own frame once
    // it has one, before that the frame the window will get.
    QMargins frameMarginsOf(QWidget* window) const
    {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        if (frame == client)
            return frameProbe.margins(window);
        return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                        frame.bottom() - client.bottom());
    }

    // The window's outer frame. One the window manager has not framed yet (hidden, or
    // shown a moment ago) has its corner where it was put and the frame it will get:
    // the bounds it comes up with.
    QRect outerBounds(QWidget* window) const
    {
        const QRect frame = window->frameGeometry();
        const QRect client = window->geometry();
        if (frame != client)
            return frame;
        return QRect(frame.topLeft(), client.size().grownBy(frameProbe.margins(window)));
    }
};

// Bounds are the window's outer frame in logical pixels, as the screen query reports.
QVariantMap boundsOf(const QRect& outer)
{
    return {
        {QStringLiteral("x"), double(outer.x())},
        {QStringLiteral("y"), double(outer.y())},
        {QStringLiteral("width"), double(outer.width())},
        {QStringLiteral("height"), double(outer.height())},
    };
}

void setBounds(const WindowControl& control, QWidget* window, const QVariantMap& bounds)
{
    bool ok[4] = {};
    const double x = bounds.value(QStringLiteral("x")).toDouble(&ok[0]);
    const double y = bounds.value(QStringLiteral("y")).toDouble(&ok[1]);
    const double width = bounds.value(QStringLiteral("width")).toDouble(&ok[2]);
    const double height = bounds.value(QStringLiteral("height")).toDouble(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || width <= 0 || height <= 0) {
        throw PlatformException({QString::fromLatin1(channel_errors::badArguments),
                                 QStringLiteral("Bounds need x, y and a positive width and height"), {}});
    }
    // The client is the bounds less the frame, also before the window manager has drawn
    // one: a window first shown at its client size would come up larger by its frame.
    // Moving places the frame's corner.
    const QMargins frame = control.frameMarginsOf(window);
    window->resize(qMax(1, qRound(width) - frame.left() - frame.right()),
                   qMax(1, qRound(height) - frame.top() - frame.bottom()));
    window->move(qRound(x), qRound(y));
}

} // namespace

void WindowControlPlugin::registerWith(PluginRegistrar* registrar)
{
    const QString channel = QString::fromLatin1(channels::windowControl);
    auto control = std::make_shared<WindowControl>();
    control->registrar = registrar;

    MethodTable table;
    table.onSync(QStringLiteral("ensureInitialized"), [control](const MethodCall&) {
        control->ensureRelay();
        return QVariant();
    });
    table.onSync(QStringLiteral("getBounds"), [control](const MethodCall&) {
        return QVariant(boundsOf(control->outerBounds(control->window())));
    });
    table.onSync(QStringLiteral("setBounds"), [control](const MethodCall& call) {
        setBounds(*control, control->window(), call.arguments.toMap());
        return QVariant();
    });
    table.onSync(QStringLiteral("isMaximized"), [control](const MethodCall&) { return QVariant(control->window()->isMaximized()); });
    table.onSync(QStringLiteral("maximize"), [control](const MethodCall&) {
        QWidget* window = control->window();
        if (control->closeRequested() && !window->isVisible())
            return QVariant();
        // A hidden window keeps the state for when it shows: it then comes up maximized
        // instead of showing at its normal bounds first.
        if (window->isVisible())
            window->showMaximized();
        else
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return QVariant();
    });
    table.onSync(QStringLiteral("isVisible"), [control](const MethodCall&) { return QVariant(control->window()->isVisible()); });
    table.on(QStringLiteral("show"), [control](const MethodCall&, const ChannelReply& reply) {
        QWidget* window = control->window();
        if (control->closeRequested()) {
            reply.success();
            return;
        }
        window->show();
        window->raise();
        window->activateWindow();
        QWindow* native = window->windowHandle();
        if (!native || native->isExposed()) {
            reply.success();
            return;
        }
        new ExposureWait(native, reply);
    });
    table.onSync(QStringLiteral("close"), [control](const MethodCall&) {
        const bool closed = control->window()->close();
        qCDebug(windowControlLog, "window close %s", closed ? "done" : "refused");
        return QVariant();
    });
    table.onSync(QStringLiteral("setPreventClose"), [control](const MethodCall& call) {
        const bool enabled = call.argument(QStringLiteral("enabled")).toBool();
        control->ensureRelay()->preventClose = enabled;
        qCDebug(windowControlLog, "close prevention %s", enabled ? "on" : "off");
        return QVariant();
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
