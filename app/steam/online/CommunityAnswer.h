#pragma once

#include "app/steam/online/CommunityAchievement.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <variant>

namespace kestrovin {

// Every way one read of a Community stats page can end. The kinds are the alternatives
// of one closed family, so they live together here.

// The page lists achievements and states privacyState "public".
struct CommunityPublicList {
    QList<CommunityAchievement> achievements;
    bool operator==(const CommunityPublicList&) const = default;
};
// The page lists achievements and states no privacyState.
struct CommunityUnstatedList {
    QList<CommunityAchievement> achievements;
    bool operator==(const CommunityUnstatedList&) const = default;
};
// The achievements container holds no achievement.
struct CommunityNoAchievements {
    bool operator==(const CommunityNoAchievements&) const = default;
};
// The profile's game details are not public (stated, marked, or contradicted by the disk).
struct CommunityPrivate {
    bool operator==(const CommunityPrivate&) const = default;
};
// An answer that holds nothing usable.
struct CommunityUnusable {
    QString reason;
    bool operator==(const CommunityUnusable&) const = default;
};
// Steam's error document asking to try again later.
struct CommunityTryLater {
    QString message;
    bool operator==(const CommunityTryLater&) const = default;
};
// An HTML page that is not a challenge or login page.
struct CommunityHtmlPage {
    bool operator==(const CommunityHtmlPage&) const = default;
};
// Access refused: 401/403, a challenge or login page, a redirect to login.
struct CommunityBlocked {
    QString reason;
    bool operator==(const CommunityBlocked&) const = default;
};
// Status 404 or 410.
struct CommunityNotFound {
    bool operator==(const CommunityNotFound&) const = default;
};
// Status 429, or the reader is holding back.
struct CommunityRateLimited {
    std::optional<std::chrono::milliseconds> retryAfter;
    bool operator==(const CommunityRateLimited&) const = default;
};
// Any other status, or a transport failure.
struct CommunityTransient {
    QString reason;
    bool operator==(const CommunityTransient&) const = default;
};
// A malformed or inconsistent answer, or an unexpected error.
struct CommunityInvalid {
    QString reason;
    bool operator==(const CommunityInvalid&) const = default;
};
// The caller cancelled the read.
struct CommunityCancelled {
    bool operator==(const CommunityCancelled&) const = default;
};

using CommunityAnswer = std::variant<CommunityPublicList, CommunityUnstatedList, CommunityNoAchievements, CommunityPrivate,
                                     CommunityUnusable, CommunityTryLater, CommunityHtmlPage, CommunityBlocked,
                                     CommunityNotFound, CommunityRateLimited, CommunityTransient, CommunityInvalid,
                                     CommunityCancelled>;

// Whether an answer of this kind is kept for 90 s by the reader.
bool isKeptInAnswerCache(const CommunityAnswer& answer);

// The kind's name with its field, for log lines and test output, e.g.
// "CommunityBlocked(redirected to login)".
QString describeCommunityAnswer(const CommunityAnswer& answer);

} // namespace kestrovin
