/* A plain C client of libkelobase.so, run as its own process by
 * EntryPointsTest: initialises the API, connects to application "app1" of
 * the cluster URL given as its argument, prints the result code (0x%08x) and
 * the milliseconds the connect took, and uninitialises the API. */
#include "SDK/base/core/KeloEntryPoints.h"

#include <stdio.h>
#include <time.h>

static long milliseconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

int main(int argc, char** argv) {
    KeloObjectUnknown* connection = NULL;
    long start;
    int32_t result;
    if (argc != 2) return 64;
    if (keloInitialize() != 0) return 1;
    start = milliseconds();
    result = keloConnectToCluster(argv[1], "app1", NULL, NULL, NULL, &connection);
    printf("0x%08x %ld\n", (unsigned int)result, milliseconds() - start);
    if (keloUninitialize() != 0) return 2;
    return connection == NULL ? 0 : 3;
}
