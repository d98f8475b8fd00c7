/*
 * Builds what() once from code and message, as "code: message" in UTF-8.
 */
#include "engine/channels/PlatformError.h"

namespace kestrovin {

PlatformException::PlatformException(PlatformError error)
    : m_error(std::move(error))
    , m_what((m_error.code + QStringLiteral(": ") + m_error.message).toUtf8())
{
}

} // namespace kestrovin
