#pragma once

#include "engine/state/Notifier.h"
#include "engine/state/NotifierProvider.h"

#include <QStringList>

namespace kestrovin::test {

// A settable number: the source at the root of most chains in these tests.
class NumberSource : public Notifier<int> {
public:
    int build(Ref) override
    {
        ++builds;
        return start;
    }
    void set(int value) { setState(value); }

    int start = 0;
    int builds = 0; // a field: it survives rebuilds
};

} // namespace kestrovin::test
