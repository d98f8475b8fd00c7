/*
 * Starts the host; its return value becomes the process exit code.
 */
#include "host/HostApplication.h"

int main(int argc, char** argv)
{
    return kestrovin::host::runHost(argc, argv);
}
