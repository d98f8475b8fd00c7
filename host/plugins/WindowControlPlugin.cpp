#include "host/plugins/WindowControlPlugin.h"

#include "engine/channels/ChannelNames.h"
#include "engine/channels/MethodChannel.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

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
                event->ignore();
                send(QStringLiteral("close"));
                return true;
            }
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

struct WindowControl {
    PluginRegistrar* registrar = nullptr;
    QPointer<WindowEventRelay> relay;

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
};

// Bounds are the window's outer frame in logical pixels, as the screen query reports.
QVariantMap boundsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    return {
        {QStringLiteral("x"), double(frame.x())},
        {QStringLiteral("y"), double(frame.y())},
        {QStringLiteral("width"), double(frame.width())},
        {QStringLiteral("height"), double(frame.height())},
    };
}

void setBounds(QWidget* window, const QVariantMap& bounds)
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
    // The frame's margins are the platform's: subtract them to get the client size. A
    // window not shown yet has no frame to measure; moving it still places its frame's
    // corner, so it first appears where it belongs.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const int extraWidth = frame.width() - client.width();
    const int extraHeight = frame.height() - client.height();
    window->resize(qMax(1, qRound(width) - extraWidth), qMax(1, qRound(height) - extraHeight));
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
    table.onSync(QStringLiteral("getBounds"), [control](const MethodCall&) { return QVariant(boundsOf(control->window())); });
    table.onSync(QStringLiteral("setBounds"), [control](const MethodCall& call) {
        setBounds(control->window(), call.arguments.toMap());
        return QVariant();
    });
    table.onSync(QStringLiteral("isMaximized"), [control](const MethodCall&) { return QVariant(control->window()->isMaximized()); });
    table.onSync(QStringLiteral("maximize"), [control](const MethodCall&) {
        QWidget* window = control->window();
        if (control->closeRequested() && !window->isVisible())
            return QVariant();
        window->showMaximized();
        return QVariant();
    });
    table.onSync(QStringLiteral("isVisible"), [control](const MethodCall&) { return QVariant(control->window()->isVisible()); });
    table.onSync(QStringLiteral("show"), [control](const MethodCall&) {
        QWidget* window = control->window();
        if (control->closeRequested())
            return QVariant();
        window->show();
        window->raise();
        window->activateWindow();
        return QVariant();
    });
    table.onSync(QStringLiteral("close"), [control](const MethodCall&) {
        control->window()->close();
        return QVariant();
    });
    table.onSync(QStringLiteral("setPreventClose"), [control](const MethodCall& call) {
        control->ensureRelay()->preventClose = call.argument(QStringLiteral("enabled")).toBool();
        return QVariant();
    });
    registrar->setMethodHandler(channel, table.handler(channel));
}

} // namespace kestrovin::host
