#pragma once

#include "engine/platform/ProcessList.h"

#include <QByteArray>

namespace kestrovin {

// Reads the process table from procfs: the target of every "<root>/<pid>/exe" link.
// The root is "/proc" except in tests, which point it at a folder of their own.
class ProcessListLinux final : public ProcessList {
public:
    explicit ProcessListLinux(QByteArray procRoot = QByteArrayLiteral("/proc"));

    QStringList listProcessPaths() const override;

private:
    QByteArray m_procRoot;
};

} // namespace kestrovin
