/*
 * The two button sizes: small is 28 px tall, regular is 36 px.
 */
#pragma once

namespace kestrovin {

enum class KitButtonSize {
    regular,
    small,
};

} // namespace kestrovin
