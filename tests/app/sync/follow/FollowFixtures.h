#pragma once

#include "app/core/AppLog.h"
#include "app/core/SettingsNotifier.h"
#include "app/sync/loader/AchievementRow.h"
#include "app/sync/loader/GameAchievementsView.h"
#include "engine/async/ClockOverride.h"
#include "engine/async/KeptAlive.h"
#include "engine/async/VirtualClock.h"
#include "engine/state/AsyncProvider.h"
#include "engine/state/Container.h"
#include "engine/state/StreamProvider.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace kestrovin::test {

// A stream holder the test feeds by hand. `set` before the holder is built gives its
// first value; after that every `set` is a new value of the stream.
template<typename T>
class FakeStream {
public:
    explicit FakeStream(StreamEmits emits = StreamEmits::changesOnly)
        : m_emits(emits)
    {
    }

    StreamProvider<T> holder()
    {
        return StreamProvider<T>(m_emits, [this](Ref, StreamSink<T> sink) {
            m_sink.emplace(sink);
            if (m_value)
                sink.add(*m_value);
        });
    }

    void set(T value)
    {
        m_value = value;
        if (m_sink)
            m_sink->add(std::move(value));
    }

private:
    StreamEmits m_emits;
    std::optional<T> m_value;
    std::optional<StreamSink<T>> m_sink;
};

// Settings that start from a given record and are never written to disk.
class PresetSettings : public SettingsNotifier {
public:
    explicit PresetSettings(AppSettings preset)
        : m_preset(std::move(preset))
    {
    }
    AppSettings build(Ref) override { return m_preset; }

private:
    AppSettings m_preset;
};

inline NotifierProvider<SettingsNotifier> presetSettings(std::optional<int> lastOpenedAppId)
{
    AppSettings preset;
    preset.lastOpenedAppId = lastOpenedAppId;
    return NotifierProvider<SettingsNotifier>([preset] { return std::make_unique<PresetSettings>(preset); });
}

// Achievement rows named by text: "A" locked, "A*" unlocked.
inline QList<AchievementRow> rowsOf(const QStringList& names)
{
    QList<AchievementRow> rows;
    for (QString name : names) {
        AchievementRow row;
        row.unlocked = name.endsWith(QLatin1Char('*'));
        if (row.unlocked)
            name.chop(1);
        row.apiName = name;
        row.displayName = name + QStringLiteral(" shown");
        rows.append(row);
    }
    return rows;
}

inline QStringList apiNamesOf(const QList<AchievementRow>& rows)
{
    QStringList names;
    for (const AchievementRow& row : rows)
        names.append(row.apiName);
    return names;
}

// Per app id, the view a game-data load answers (or a failure), and how often it ran.
class FakeGameViews {
public:
    AsyncFamily<GameAchievementsView> family()
    {
        return AsyncFamily<GameAchievementsView>(keptAlive([this](Ref, int appId) -> QCoro::Task<GameAchievementsView> {
            ++builds[appId];
            if (failing.contains(appId))
                throw std::runtime_error("Steam did not answer");
            GameAchievementsView view;
            view.appId = appId;
            view.rows = rowsOf(rows.value(appId));
            co_return view;
        }));
    }

    QHash<int, QStringList> rows;
    QSet<int> failing;
    QHash<int, int> builds;
};

// Virtual time and captured log lines for each test.
class FollowTest : public ::testing::Test {
protected:
    VirtualClock clock;
    ClockOverride clockOverride{clock};
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    LogSinkRegistration logRegistration{log};
};

} // namespace kestrovin::test
