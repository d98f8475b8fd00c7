#include "app/ui/kit/AppWideTheme.h"

#include "app/ui/kit/AppTheme.h"
#include "app/ui/kit/TypeScale.h"
#include "engine/platform/ProgramPalette.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace kestrovin {

namespace {

// What the first instance replaced, given back when the last one goes.
struct Replaced {
    QFont font;
    QFont toolTipFont;
    QPalette toolTipPalette;
};

std::vector<AppWideTheme*>& liveInstances()
{
    static std::vector<AppWideTheme*> instances;
    return instances;
}

std::optional<Replaced>& replaced()
{
    static std::optional<Replaced> value;
    return value;
}

bool widgetsRunning()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && !QCoreApplication::closingDown();
}

// Qt tells top-level windows of an application palette change on a later turn of the
// event loop, and a window without a native window yet (a dialog made but not shown)
// not at all; telling each at once keeps every window in step with the root.
void retintTopLevels()
{
    QEvent change(QEvent::ApplicationPaletteChange);
    for (QWidget* window : QApplication::topLevelWidgets())
        QCoreApplication::sendEvent(window, &change);
}

void installPalette(const QPalette& palette)
{
    ProgramPalette::install(palette);
    QToolTip::setPalette(palette);
}

void installFonts(const QFont& font, const QFont& toolTipFont)
{
    // The application font replaces every class font, the tool tips' included, so it
    // goes first.
    if (QApplication::font() != font)
        QApplication::setFont(font);
    if (QToolTip::font() != toolTipFont)
        QToolTip::setFont(toolTipFont);
}

void restoreReplaced()
{
    if (!replaced())
        return;
    const Replaced before = *replaced();
    replaced().reset();
    ProgramPalette::release();
    QToolTip::setPalette(before.toolTipPalette);
    installFonts(before.font, before.toolTipFont);
}

} // namespace

AppWideTheme::AppWideTheme(AppTheme* theme)
    : QObject(theme)
    , m_theme(theme)
{
    if (!widgetsRunning())
        return;
    // A give-back still pending keeps what the first instance replaced.
    if (liveInstances().empty() && !replaced())
        replaced() = Replaced{QApplication::font(), QToolTip::font(), QToolTip::palette()};
    liveInstances().push_back(this);
    connect(theme, &AppTheme::changed, this, &AppWideTheme::apply);
    // A desktop palette change makes Qt drop every class palette.
    qApp->installEventFilter(this);
    apply();
}

AppWideTheme::~AppWideTheme()
{
    // What follows changes the palette again; this instance has no say in it any more.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    auto& instances = liveInstances();
    const auto it = std::find(instances.begin(), instances.end(), this);
    if (it == instances.end())
        return;
    const bool wasCurrent = std::next(it) == instances.end();
    instances.erase(it);
    if (!wasCurrent || !widgetsRunning())
        return;
    if (!instances.empty()) {
        instances.back()->apply();
        return;
    }
    // The root goes with its window, maybe from inside the main window's destruction,
    // and a palette or font change tells every widget at once: the look is given back
    // on the next turn of the event loop, unless a new theme has taken over by then.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (liveInstances().empty())
                restoreReplaced();
        },
        Qt::QueuedConnection);
}

AppTheme* AppWideTheme::current()
{
    const auto& instances = liveInstances();
    return instances.empty() ? nullptr : instances.back()->m_theme.data();
}

QFont AppWideTheme::controlFont(const QString& family)
{
    QFont font = typeFont(TypeRole::body);
    font.setFamilies({family});
    return font;
}

QFont AppWideTheme::toolTipFont(const QString& family)
{
    QFont font = typeFont(TypeRole::small);
    font.setFamilies({family});
    return font;
}

void AppWideTheme::apply()
{
    const auto& instances = liveInstances();
    if (!m_theme || instances.empty() || instances.back() != this || !widgetsRunning())
        return;
    const AppThemeData& data = m_theme->data();
    m_installed = data.widgetPalette;
    installPalette(m_installed);
    installFonts(controlFont(data.fontFamily), toolTipFont(data.fontFamily));
    retintTopLevels();
}

bool AppWideTheme::eventFilter(QObject* watched, QEvent* event)
{
    // A palette set by someone else (the desktop's, set explicitly) does not replace
    // the theme; the appearance readers have seen it by then.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && current() == m_theme
        && !ProgramPalette::isInstalled()) {
        installPalette(m_installed);
        retintTopLevels();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrovin
