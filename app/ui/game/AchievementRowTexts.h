#pragma once

#include <QString>

namespace kestrovin {

// The share of players with one decimal and "%": 12.345 → "12.3%", 7 → "7.0%".
QString rarityText(double percent);

// The local day of an unlock in upper case, "5 MAR" or "23 NOV".
QString unlockDateText(qint64 unlockTimeSeconds);

} // namespace kestrovin
