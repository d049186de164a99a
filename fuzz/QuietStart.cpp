// The start of a target that needs nothing before its first input but
// quiet logging (a reader logs what it refuses; the fuzzer is about crashes).
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    return 0;
}
