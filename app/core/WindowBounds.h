#pragma once

#include "app/core/OrderedJson.h"

#include <QJsonObject>

namespace kestrovin {

// The window's placement in logical pixels: top-left corner and size. A member read as
// NaN makes the record unusable for placement.
struct WindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// A member that is absent or not a number reads as NaN; never throws.
WindowBounds windowBoundsFromJson(const QJsonObject& object);
// NaN has no JSON form and is written as null (read back as NaN).
OrderedJson windowBoundsToJson(const WindowBounds& bounds);

} // namespace kestrovin
