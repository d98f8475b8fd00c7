#pragma once

#include "engine/async/Clock.h"

#include <QList>
#include <QString>

namespace kestrovin {

// The steps of one load with the time each took, in the order they finished. Steps
// running side by side append to one shared list.
struct StepTimings {
    struct Step {
        QString label;
        Clock::Duration elapsed;

        friend bool operator==(const Step&, const Step&) = default;
    };

    QList<Step> steps;

    void append(QString label, Clock::Duration elapsed) { steps.append(Step{std::move(label), elapsed}); }
};

} // namespace kestrovin
