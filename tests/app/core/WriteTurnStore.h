#pragma once

#include "app/core/SettingsStore.h"
#include "app/core/StorageError.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QSet>

#include <memory>

namespace kestrovin::test {

// A settings store that fails the writes whose turn (counted from 0) is listed. When a
// gate is set, the first write waits for it, so that a second change is made while the
// first one is still being written. The writes that pass go on to `Base`'s (the file,
// or a store that keeps them in memory).
template<typename Base>
class WriteTurns : public Base {
public:
    QSet<int> failingTurns;
    std::shared_ptr<QPromise<void>> firstWriteGate;
    int turn = 0;
    int ended = 0;

    // Counts turns from 0 again, failing the given ones, with the first write held.
    void holdFirstWrite(QSet<int> failing)
    {
        turn = 0;
        ended = 0;
        failingTurns = std::move(failing);
        firstWriteGate = std::make_shared<QPromise<void>>();
        firstWriteGate->start();
    }
    void openGate()
    {
        if (firstWriteGate)
            firstWriteGate->finish();
    }

    QCoro::Task<> writeSettingsFile(AppSettings settings) override
    {
        struct EndOfWrite {
            int& ended;
            ~EndOfWrite() { ++ended; }
        } endOfWrite{ended};
        const int mine = turn++;
        if (mine == 0 && firstWriteGate) {
            QFuture<void> opened = firstWriteGate->future();
            co_await opened;
        }
        if (failingTurns.contains(mine))
            throw StorageError(QStringLiteral("disk full"));
        co_await Base::writeSettingsFile(settings);
    }
};

using WriteTurnStore = WriteTurns<SettingsStore>;

} // namespace kestrovin::test
