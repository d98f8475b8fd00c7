#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace kestrovin {

// A stack of pages, each under the path it was pushed with. The bottom page is made
// with the router and never popped; every other page is made by its path's factory
// when it is pushed and goes (deleteLater) when it is popped. A factory may answer
// null (a router without widgets, in tests). Whoever shows the pages re-parents them;
// the router deletes the pages still on its stack when it goes.
class Router : public QObject {
    Q_OBJECT

public:
    using PageFactory = std::function<QWidget*()>;

    struct Route {
        QString path;
        PageFactory build;
    };

    struct Entry {
        QString path;
        QPointer<QWidget> page;
    };

    // `routes` in the order of the table; `initialPath` must be one of them.
    Router(QList<Route> routes, const QString& initialPath, QObject* parent = nullptr);
    ~Router() override;

    // Builds the page of `path` and puts it on top. Throws std::invalid_argument for a
    // path with no route.
    void push(const QString& path);
    // Removes the top page; the bottom page stays.
    void pop();
    bool canPop() const { return m_stack.size() > 1; }

    // The path of the top page.
    QString location() const { return m_stack.last().path; }
    QWidget* currentPage() const { return m_stack.last().page; }
    const QList<Entry>& stack() const { return m_stack; }
    QStringList paths() const;

    // The router a widget belongs to: the one attached to it or to the nearest
    // ancestor that has one; null when there is none.
    static Router* of(const QObject* context);
    // Makes `host` and everything under it find this router.
    void attachTo(QObject* host);

signals:
    // The top page changed: a push, or a pop.
    void locationChanged(const QString& location);

private:
    Entry makeEntry(const QString& path) const;

    std::map<QString, PageFactory> m_routes;
    QList<Entry> m_stack;
    QList<QPointer<QObject>> m_hosts;
};

} // namespace kestrovin
