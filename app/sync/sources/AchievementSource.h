#pragma once

#include "app/sync/sources/SourceAnswer.h"

#include <QCoro/QCoroTask>

namespace kestrovin {

// A source that can say which achievements a game has and which of them the account
// unlocked. Its failures come back inside the answer.
class AchievementSource {
public:
    virtual ~AchievementSource() = default;
    virtual QCoro::Task<SourceAnswer> fetch(int appId) const = 0;

protected:
    AchievementSource() = default;
    AchievementSource(const AchievementSource&) = default;
    AchievementSource& operator=(const AchievementSource&) = default;
    friend bool operator==(const AchievementSource&, const AchievementSource&) = default;
};

} // namespace kestrovin
