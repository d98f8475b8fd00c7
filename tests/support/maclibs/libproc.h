#pragma once

// Stands in for macOS's <libproc.h> so that the libproc process list can be built and
// run on Linux. The two functions are defined by the test that uses them.

#include <cstdint>

extern "C" {
int proc_listallpids(void* buffer, int buffersize);
int proc_pidpath(int pid, void* buffer, uint32_t buffersize);
}
