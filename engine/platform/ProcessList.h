#pragma once

#include <QStringList>

#include <memory>

namespace kestrovin {

// The executable paths of the machine's processes, one look at a time.
//
// A listing only reads, keeps no state between looks and may run on any thread, so
// callers hand it to a background worker and keep the UI thread free. Processes that
// end or refuse access while being looked at are left out; the listing as a whole
// fails (std::system_error, std::bad_alloc) only when the process table itself
// cannot be read.
class ProcessList {
public:
    virtual ~ProcessList() = default;

    // One path per process, in the order the system hands the processes out. A path
    // that is not valid UTF-8 is decoded with replacement characters rather than
    // failing the whole look.
    virtual QStringList listProcessPaths() const = 0;

    // The process table of the system the program runs on.
    static std::shared_ptr<const ProcessList> system();

protected:
    ProcessList() = default;
    ProcessList(const ProcessList&) = default;
    ProcessList& operator=(const ProcessList&) = default;
};

} // namespace kestrovin
