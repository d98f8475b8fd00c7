#pragma once

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>

namespace kestrovin {

class AppTheme;

// Carries one AppTheme to the whole process, beyond the widgets below its root: the
// application palette every widget starts from (windows and popups included: a dialog
// parented to the main window, a combo box's list, a context menu), the application
// font, and the palette and font of tool tips. It follows the theme's changes and lives
// as a child of the theme. The palette goes in through ProgramPalette, so the desktop's
// appearance can still be read from the palette it replaced.
//
// The newest live instance is the application's; when it goes, the one before takes
// over again, and when the last goes, what the first one replaced comes back on the
// next turn of the event loop.
class AppWideTheme : public QObject {
    Q_OBJECT
public:
    explicit AppWideTheme(AppTheme* theme);
    ~AppWideTheme() override;

    // The theme of the newest live instance, or none.
    static AppTheme* current();

    // The font stock controls draw with, and the one tool tips show in.
    static QFont controlFont(const QString& family);
    static QFont toolTipFont(const QString& family);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QPointer<AppTheme> m_theme;
    QPalette m_installed;
};

} // namespace kestrovin
