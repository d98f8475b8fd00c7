#pragma once

namespace kestrovin {

// The colour of a status toast: good news, a failure, or a plain thank-you in the
// primary colour.
enum class StatusTone {
    success,
    danger,
    primary,
};

} // namespace kestrovin
