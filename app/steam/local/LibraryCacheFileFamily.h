#pragma once

#include "engine/state/AsyncProvider.h"
#include "engine/state/Family.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace kestrovin {

// Holders kept per (app id, file name), like a Family but with a second key: each
// pair gets its own member number, drawn on first use and kept for the run, so the
// container names its holder as it names any family member.
//   libraryCacheFileProvider(440, QStringLiteral("icon.jpg"))
class LibraryCacheFileFamily : public FamilyBase {
public:
    using Member = AsyncProvider<std::optional<QString>>;
    using Build = std::function<QCoro::Task<std::optional<QString>>(Ref, int appId, QString fileName)>;

    explicit LibraryCacheFileFamily(Build build);

    // Holders are only made on the UI thread, like everything in a container.
    Member operator()(int appId, const QString& fileName) const;

private:
    Build m_build;
    mutable std::map<std::pair<int, QString>, int> m_members;
};

} // namespace kestrovin
