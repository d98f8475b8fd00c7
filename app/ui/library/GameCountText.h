#pragma once

#include <QString>

namespace kestrovin {

// "1 game", else "<n> games" (0 included).
QString gameCountText(qint64 count);

} // namespace kestrovin
