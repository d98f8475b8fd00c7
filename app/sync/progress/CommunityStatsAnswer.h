#pragma once

#include "app/core/model/Achievement.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <exception>
#include <functional>

namespace kestrovin {

// What the Community source answered for one game: the account's list when served,
// else the error that explains why not (SteamProfileNotPublic for a private profile).
struct CommunityStatsAnswer {
    bool served = false;
    QList<Achievement> achievements;
    std::exception_ptr error;
};

// Asks the Community source for one game; never fails, every failure is an answer.
using CommunityStatsFetch = std::function<QCoro::Task<CommunityStatsAnswer>(int appId)>;

} // namespace kestrovin
