#pragma once

#include "engine/platform/ProcessList.h"

#include <QString>

#include <mutex>
#include <optional>

namespace kestrovin {

// A process table that tests set by hand. Looks may come from any thread, so the
// answer is guarded; each look sees the table as it was when the look began.
class FakeProcessList final : public ProcessList {
public:
    FakeProcessList() = default;
    explicit FakeProcessList(QStringList paths);

    QStringList listProcessPaths() const override;

    void setPaths(QStringList paths);
    // Makes every following look fail with this text until cleared with std::nullopt.
    void setFailure(std::optional<QString> message);
    int lookCount() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_paths;
    std::optional<QString> m_failure;
    mutable int m_lookCount = 0;
};

} // namespace kestrovin
