/*
 * Picks the platform's process listing at compile time; the function-local static is built once,
 * on the first call, and every later call shares it.
 */
#include "engine/platform/ProcessList.h"

#if defined(__APPLE__)
#include "engine/platform/ProcessListMac.h"
#else
#include "engine/platform/ProcessListLinux.h"
#endif

namespace kestrovin {

std::shared_ptr<const ProcessList> ProcessList::system()
{
#if defined(__APPLE__)
    static const auto list = std::make_shared<const ProcessListMac>();
#else
    static const auto list = std::make_shared<const ProcessListLinux>();
#endif
    return list;
}

} // namespace kestrovin
