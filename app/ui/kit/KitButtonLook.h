#pragma once

namespace kestrovin {

// The five looks of a kit button.
enum class KitButtonLook {
    primary,
    secondary,
    outline,
    ghost,
    destructive,
};

} // namespace kestrovin
