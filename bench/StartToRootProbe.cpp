// Runs the program as it starts for a user and prints, in milliseconds since main() was
// entered, when the window first painted and when the root app first painted, then ends
// the process at once. bench/start_to_root.py runs it in fresh processes and adds the
// time from the launch to main().
#include "host/HostApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 epochMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

bool insideRoot(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->inherits("kestrovin::RootApp"))
            return true;
    }
    return false;
}

class PaintProbe : public QObject {
public:
    explicit PaintProbe(qint64 mainAt)
        : m_mainAt(mainAt)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        if (!m_windowPainted) {
            m_windowPainted = true;
            std::printf("windowPainted %.1f\n", double(epochMicroseconds() - m_mainAt) / 1000.0);
        }
        if (insideRoot(widget)) {
            std::printf("rootPainted %.1f\n", double(epochMicroseconds() - m_mainAt) / 1000.0);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    qint64 m_mainAt;
    bool m_windowPainted = false;
};

} // namespace

int main(int argc, char** argv)
{
    const qint64 mainAt = epochMicroseconds();
    std::printf("mainAt %lld\n", static_cast<long long>(mainAt));
    QApplication application(argc, argv);
    PaintProbe probe(mainAt);
    application.installEventFilter(&probe);
    return kestrovin::host::runMainLoop(application);
}
