#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kestrovin::test {

// The processors a process may run on; empty for any.
using ProcessorSet = QList<int>;

// Makes `process` start on `processors` only (no change when the set is empty).
void runOnProcessors(QProcess& process, const ProcessorSet& processors);

// An X server (Xvfb) on a free display with a window manager on it ("twm" or "openbox";
// none for an empty name), both ended with the session. Both can be held to a set of
// processors.
class WindowManagerSession {
public:
    explicit WindowManagerSession(const QString& manager, ProcessorSet processors = {});
    ~WindowManagerSession();

    bool ready() const { return m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

    QString display;

private:
    bool start(const QString& manager);
    void stop();

    ProcessorSet m_processors;
    QTemporaryDir m_folder;
    QProcess m_server;
    QProcess m_manager;
    QString m_failure;
};

// Whether a window manager runs on `display`: the one client that redirects the
// requests of the root's children.
bool someoneManagesWindows(const QString& display);

} // namespace kestrovin::test
