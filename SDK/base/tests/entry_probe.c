/* A plain C client of libkelobase.so, run as its own process by
 * EntryPointsTest: initialises and uninitialises the API through the
 * exported entry points and exits with 0 when every call succeeded. */
#include "KeloEntryPoints.h"

#include <stdio.h>
#include <string.h>

int main(void) {
    KeloException* exception = NULL;
    if (keloInitialize() != 0) return 1;
    if (keloCreateException(-1, "probe", __FILE__, __LINE__, &exception) != 0 || exception == NULL) return 2;
    if (keloSetException(exception) != 0) return 3;
    exception = NULL;
    if (keloGetException(&exception) != 0 || exception == NULL) return 4;
    if (keloSetException(NULL) != 0) return 5;
    if (strcmp(__uuidofIException(), uuidofIException) != 0) return 6;
    if (keloAssert(true, "holds", __FILE__, __LINE__, KELO_ASSERT_LOG) != 0) return 7;
    if (keloUninitialize() != 0) return 8;
    puts("entry points answered");
    return 0;
}
