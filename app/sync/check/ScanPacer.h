#pragma once

#include "app/sync/progress/RequestSpacer.h"

namespace kestrovin {

// The library check spaces its page reads and its catalog reads as the player-stats
// queue spaces its requests: each caller reserves the next free start time.
using ScanPacer = RequestSpacer;

} // namespace kestrovin
