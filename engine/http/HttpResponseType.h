#pragma once

namespace kestrovin {

// How an answer's body is handed to the caller.
enum class HttpResponseType {
    json,  // parsed JSON after a strict UTF-8 check
    text,  // text in the answer's charset, UTF-8 when it names none
    bytes, // the raw bytes
};

} // namespace kestrovin
