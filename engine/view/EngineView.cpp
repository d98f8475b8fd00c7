/*
 * Shows the app library's widgets in a stacked layout and installs its channel registry as the
 * global one. startApp, run once from a zero-delay timer, resolves the entry symbol and either
 * calls it with this view or shows the load error and emits appFailed.
 */
#include "engine/view/EngineView.h"

#include "engine/channels/ChannelRegistry.h"
#include "engine/view/AppEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLibrary>
#include <QStackedLayout>
#include <QTimer>

namespace kestrovin {

EngineView::EngineView(QString appLibraryPath, QWidget* parent)
    : QWidget(parent)
    , m_appLibraryPath(appLibraryPath.isEmpty() ? defaultAppLibraryPath() : std::move(appLibraryPath))
    , m_channels(new ChannelRegistry(this, this))
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    ChannelRegistry::setInstance(m_channels);
    // Deferred to the event loop, so set-up done after construction, such as plug-in registration,
    // comes first.
    QTimer::singleShot(0, this, &EngineView::startApp);
}

EngineView::~EngineView()
{
    // Widgets made by the app library must go before the library may be unloaded;
    // the library itself stays loaded for the rest of the process.
    delete m_root;
    // Cleared only while it still points at this view's registry, so another registry installed
    // later stays.
    if (ChannelRegistry::instance() == m_channels)
        ChannelRegistry::setInstance(nullptr);
}

QString EngineView::defaultAppLibraryPath()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
#if defined(Q_OS_MACOS)
    return programDir.filePath(QStringLiteral("../Frameworks/libkestrovin-app.dylib"));
#else
    return programDir.filePath(QStringLiteral("libkestrovin-app.so"));
#endif
}

void EngineView::setRootWidget(QWidget* widget)
{
    if (m_root == widget)
        return;
    if (m_root) {
        m_layout->removeWidget(m_root);
        // deleteLater waits for the event loop, so a root still inside one of its own events is
        // not destroyed under it.
        m_root->deleteLater();
    }
    m_root = widget;
    if (widget) {
        m_layout->addWidget(widget);
        m_layout->setCurrentWidget(widget);
    }
}

void EngineView::startApp()
{
    m_library = new QLibrary(m_appLibraryPath, this);
    // resolve loads the library first; a missing file or a missing symbol leaves entry null and
    // errorString set.
    auto entry = reinterpret_cast<KestrovinAppEntry>(m_library->resolve(KESTROVIN_APP_ENTRY_SYMBOL));
    if (!entry) {
        m_loadError = m_library->errorString();
        qCritical("Could not start the app library %s: %s", qPrintable(m_appLibraryPath),
                  qPrintable(m_loadError));
        auto* label = new QLabel(tr("Kestrovin could not start: %1").arg(m_loadError));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        setRootWidget(label);
        emit appFailed(m_loadError);
        return;
    }
    ++m_entryCalls;
    m_entryResult = entry(this);
    emit appStarted();
}

} // namespace kestrovin
