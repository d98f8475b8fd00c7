/*
 * Checks whether a row's hint has any text to show.
 */
#include "app/ui/game/HasHint.h"

namespace kestrovin {

bool hasHint(const AchievementRow& row)
{
    if (!row.hint)
        return false;
    // An empty optional and an empty string both count as unfilled.
    const auto filled = [](const std::optional<QString>& text) { return text && !text->isEmpty(); };
    return filled(row.hint->shortHint) || filled(row.hint->fullGuide);
}

} // namespace kestrovin
