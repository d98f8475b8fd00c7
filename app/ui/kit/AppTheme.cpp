/*
 * Finds the theme of a widget by walking up its parents to a root that carries the theme property,
 * falling back to the application's theme. followTheme attaches a ThemeFollower child that re-runs
 * this lookup when the widget moves or is shown. When the theme changes, or the widget lands under
 * a different one, the follower runs the widget's callback and then repaints it.
 */
#include "app/ui/kit/AppTheme.h"

#include "app/ui/kit/AppWideTheme.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace kestrovin {

namespace {

// The dynamic property on a root widget that holds its AppTheme as a QObject pointer.
constexpr auto themeProperty = "kestrovinAppTheme";

// Follows the theme of one widget's root; a child object of the widget.
class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget* widget, std::function<void()> onChange)
        : QObject(widget)
        , m_widget(widget)
        , m_onChange(std::move(onChange))
    {
        // The event filter catches reparenting, which can put the widget under a different root.
        // The initial theme is bound right away.
        widget->installEventFilter(this);
        m_theme = AppTheme::of(widget);
        connectTheme();
    }

    // Returns false, so the widget still gets every event it watches.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget) {
            switch (event->type()) {
            case QEvent::ParentChange:
            case QEvent::Show:
            case QEvent::PaletteChange:
                rebind();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void rebind()
    {
        AppTheme* theme = AppTheme::of(m_widget);
        if (theme == m_theme)
            return;
        // No theme counts as dark with darkPalette, matching what paletteOf and isDarkTheme answer
        // in that case.
        const bool wasDark = m_theme ? m_theme->isDark() : true;
        const AppPalette before = m_theme ? m_theme->palette() : darkPalette;
        // Drops the old theme's connection so a change there no longer repaints this widget.
        if (m_theme)
            disconnect(m_theme, nullptr, this, nullptr);
        m_theme = theme;
        connectTheme();
        const bool isDark = m_theme ? m_theme->isDark() : true;
        // Switching to a different theme object with the same look causes no repaint.
        if (isDark != wasDark || paletteOf(m_widget) != before)
            notify();
    }

    void connectTheme()
    {
        if (m_theme)
            connect(m_theme, &AppTheme::changed, this, &ThemeFollower::notify);
    }

    void notify()
    {
        if (m_onChange)
            m_onChange();
        // Runs after the callback, so the repaint uses whatever the widget re-derived.
        m_widget->update();
    }

    QWidget* m_widget;
    std::function<void()> m_onChange;
    // Guarded, so a deleted theme reads as null instead of leaving a dangling pointer.
    QPointer<AppTheme> m_theme;
};

} // namespace

AppTheme::AppTheme(AppThemeData data, QObject* parent)
    : QObject(parent)
    , m_data(std::move(data))
{
}

// Clears the property so that AppTheme::of no longer finds this theme on a root that is still
// alive.
AppTheme::~AppTheme()
{
    // The root may outlive its theme for a moment while it is torn down.
    if (m_root)
        m_root->setProperty(themeProperty, QVariant());
}

void AppTheme::setData(AppThemeData data)
{
    // Equal data emits nothing, so followers do not repaint needlessly.
    if (data == m_data)
        return;
    m_data = std::move(data);
    emit changed();
}

void AppTheme::attachTo(QWidget* root)
{
    m_root = root;
    // Stored as a QObject*, so of() can read it back with qobject_cast.
    root->setProperty(themeProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

void AppTheme::applyToApplication()
{
    new AppWideTheme(this);
}

AppTheme* AppTheme::application()
{
    return AppWideTheme::current();
}

AppTheme* AppTheme::of(const QWidget* widget)
{
    // Starts at the widget itself, so a root finds its own theme.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(themeProperty);
        if (value.isValid())
            if (auto* theme = qobject_cast<AppTheme*>(value.value<QObject*>()))
                return theme;
    }
    return application();
}

const AppPalette& paletteOf(const QWidget* widget)
{
    if (const AppTheme* theme = AppTheme::of(widget))
        return theme->palette();
    return darkPalette;
}

bool isDarkTheme(const QWidget* widget)
{
    if (const AppTheme* theme = AppTheme::of(widget))
        return theme->isDark();
    return true;
}

void followTheme(QWidget* widget, std::function<void()> onChange)
{
    // The follower is parented to the widget, so it is deleted along with it.
    new ThemeFollower(widget, std::move(onChange));
}

} // namespace kestrovin
