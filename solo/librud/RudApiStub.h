#ifndef SOLO_LIBRUD_RUDAPISTUB_H
#define SOLO_LIBRUD_RUDAPISTUB_H

#include "solo/librud/rud.h"

// The parameter tests of the API. Each logs the first missing part at ERROR
// and answers false.
class RudApiStub {
public:
    // The handle, its registration, the client name, the callbacks record and
    // its add-resource entry are all present.
    static bool checkRudHandleStructure(const rud_handle* handle);
    // The registration record, its client name and its callbacks are present.
    static bool checkParametersForRudRegister(const rud_registration* registration);
};

#endif
