#pragma once

#include "app/core/AppLog.h"
#include "app/core/SettingsStore.h"
#include "app/core/StorageError.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/VirtualClock.h"
#include "engine/channels/ChannelRegistry.h"
#include "tests/app/core/WriteTurnStore.h"
#include "tests/app/startup/window/FakeWindowControl.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kestrovin {
inline void PrintTo(const WindowBounds& bounds, std::ostream* out)
{
    *out << "(" << bounds.x << ", " << bounds.y << ") " << bounds.width << " x " << bounds.height;
}
inline void PrintTo(const AppSettings& settings, std::ostream* out)
{
    *out << settingsToJson(settings).toCompactJson().toStdString();
}
} // namespace kestrovin

namespace kestrovin::test {

// A store whose writes stay in memory (or fail when told to).
class MemorySettingsStore : public SettingsStore {
public:
    QList<AppSettings> written;
    bool failWrites = false;

    QCoro::Task<> writeSettingsFile(AppSettings settings) override
    {
        if (failWrites)
            throw StorageError(QStringLiteral("the disk is full"));
        written.append(settings);
        co_return;
    }
};

struct TaskOutcome {
    bool done = false;
    std::exception_ptr error;
};

// Virtual time, a captured log, the fake window control on an installed registry and
// a store holding the saved placement (whose writes can be held or failed by turn).
class WindowPlacementHarness : public ::testing::Test {
protected:
    WindowPlacementHarness();
    ~WindowPlacementHarness() override;

    // Runs the posted work (channel answers, continuations) until it comes to rest.
    void drain();
    void advance(int ms);
    // Makes `settings` the store's current record without counting it as written.
    void seed(const AppSettings& settings);
    // Starts setting up window placement; the outcome fills in as the work runs.
    std::shared_ptr<TaskOutcome> startSetUp();
    // Set-up run to its end (failing the test when it threw).
    void setUpPlacement();

    QStringList messages(LogLevel level) const { return log->messages(level); }

    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
    ChannelRegistry registry;
    FakeWindowControl window{registry};
    std::shared_ptr<WriteTurns<MemorySettingsStore>> store = std::make_shared<WriteTurns<MemorySettingsStore>>();

private:
    std::vector<QCoro::Task<>> m_running;
};

AppSettings savedPlacement(std::optional<WindowBounds> bounds, bool maximized = false);

} // namespace kestrovin::test
