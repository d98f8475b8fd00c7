#pragma once

#include "app/core/JsonFormatError.h"

namespace kestrovin {

// A sealed game-content body that does not open: no gzip header, a body that does not
// inflate, is cut short or grows past its limit. It is one of the JSON format errors,
// so whoever reads a content document catches both alike.
class ContentFormatError : public JsonFormatError {
public:
    using JsonFormatError::JsonFormatError;
};

} // namespace kestrovin
