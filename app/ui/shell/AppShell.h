#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace kestrovin {

class AppSidebar;
class AppTopBar;
class Container;
class Router;
class RunningGameRule;
class TexturedPanel;
class UnlockToastOverlay;

// The frame of every page: the sidebar on the left, the top bar above the current page,
// and the unlock toasts over all of it. It is made once and stays while pages change,
// so the state of its parts survives navigation. It also brings Playing now forward
// when a game starts.
class AppShell : public QWidget {
    Q_OBJECT

public:
    // The container and the router must outlive the shell.
    AppShell(Container& container, Router& router, QWidget* parent = nullptr);
    ~AppShell() override;

    AppSidebar* sidebar() const { return m_sidebar; }
    AppTopBar* topBar() const { return m_topBar; }
    UnlockToastOverlay* unlockToasts() const { return m_overlay; }
    // The page shown now; null for a route without a page.
    QWidget* currentPage() const;

private:
    void showCurrentPage();

    QPointer<Router> m_router;
    TexturedPanel* m_background;
    AppSidebar* m_sidebar;
    AppTopBar* m_topBar;
    QStackedWidget* m_pages;
    QWidget* m_noPage;
    UnlockToastOverlay* m_overlay;
    std::unique_ptr<RunningGameRule> m_runningGame;
};

} // namespace kestrovin
