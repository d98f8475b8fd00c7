#pragma once

namespace kestrovin {

// The colour of a status toast: good news or a failure.
enum class StatusTone {
    success,
    danger,
};

} // namespace kestrovin
