#pragma once

#include "engine/platform/ProcessList.h"

namespace kestrovin {

// Reads the process table through libproc: proc_listallpids for the ids, then
// proc_pidpath for each executable. Built on macOS only.
class ProcessListMac final : public ProcessList {
public:
    QStringList listProcessPaths() const override;
};

} // namespace kestrovin
