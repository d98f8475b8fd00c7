/*
 * Gives the two operations shared by every kind of CommunityAnswer: whether an answer may be
 * cached, and how it is written in logs. Both dispatch with std::visit over an Overloaded set of
 * lambdas, one lambda for each kind.
 */
#include "app/steam/online/CommunityAnswer.h"

namespace kestrovin {

namespace {

// Merges several lambdas into one callable whose call operators overload each other, so std::visit
// picks the lambda that matches the alternative held.
template<typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// The deduction guide lets Overloaded{...} be built from lambdas without naming their types.
template<typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Formats a kind with its field: withField("CommunityPublicList", "3") gives
// "CommunityPublicList(3)".
QString withField(const char* kind, const QString& field)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(kind), field);
}

} // namespace

bool isKeptInAnswerCache(const CommunityAnswer& answer)
{
    // The five kinds listed return false, and the generic lambda returns true for every other
    // kind. A kind added to the variant is therefore cached unless it gets its own entry here.
    return std::visit(Overloaded{
                          [](const CommunityTryLater&) { return false; },
                          [](const CommunityRateLimited&) { return false; },
                          [](const CommunityTransient&) { return false; },
                          [](const CommunityInvalid&) { return false; },
                          [](const CommunityCancelled&) { return false; },
                          [](const auto&) { return true; },
                      },
                      answer);
}

QString describeCommunityAnswer(const CommunityAnswer& answer)
{
    // There is one lambda for each kind and no generic fallback, so a kind added to the variant
    // without a case here fails to compile.
    return std::visit(
        Overloaded{
            [](const CommunityPublicList& list) {
                return withField("CommunityPublicList", QString::number(list.achievements.size()));
            },
            [](const CommunityUnstatedList& list) {
                return withField("CommunityUnstatedList", QString::number(list.achievements.size()));
            },
            [](const CommunityNoAchievements&) { return QStringLiteral("CommunityNoAchievements"); },
            [](const CommunityPrivate&) { return QStringLiteral("CommunityPrivate"); },
            [](const CommunityUnusable& unusable) { return withField("CommunityUnusable", unusable.reason); },
            [](const CommunityTryLater& later) { return withField("CommunityTryLater", later.message); },
            [](const CommunityHtmlPage&) { return QStringLiteral("CommunityHtmlPage"); },
            [](const CommunityBlocked& blocked) { return withField("CommunityBlocked", blocked.reason); },
            [](const CommunityNotFound&) { return QStringLiteral("CommunityNotFound"); },
            [](const CommunityRateLimited& limited) {
                // retryAfter is printed as whole milliseconds: a wait of 2 s gives
                // "CommunityRateLimited(2000 ms)".
                return withField("CommunityRateLimited",
                                 limited.retryAfter ? QStringLiteral("%1 ms").arg(limited.retryAfter->count())
                                                    : QStringLiteral("no retry-after"));
            },
            [](const CommunityTransient& transient) { return withField("CommunityTransient", transient.reason); },
            [](const CommunityInvalid& invalid) { return withField("CommunityInvalid", invalid.reason); },
            [](const CommunityCancelled&) { return QStringLiteral("CommunityCancelled"); },
        },
        answer);
}

} // namespace kestrovin
