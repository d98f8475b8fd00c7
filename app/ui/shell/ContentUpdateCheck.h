#pragma once

#include "app/ui/shell/UpdatedGame.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kestrovin {

class Container;
class ContentSource;

// What a content-update check found, before anything is shown.
struct ContentUpdateFindings {
    enum class Verdict {
        upToDate,
        updated,
        // The server did not settle the index: nothing can be said about updates.
        unknown,
    };
    Verdict verdict = Verdict::unknown;
    // For `updated`: the changed games, library games first, each group by name.
    QList<UpdatedGame> games;
};

// Refreshes the content index, makes every open page reload its content, and names the
// games whose content changed. `stillShown` is asked once the pages were told: when it
// answers false the check stops there and answers none. A failure of the refresh or of
// a content fetch propagates. The container must outlive the check.
QCoro::Task<std::optional<ContentUpdateFindings>> findContentUpdates(Container* container,
                                                                     std::shared_ptr<ContentSource> source,
                                                                     std::function<bool()> stillShown);

} // namespace kestrovin
