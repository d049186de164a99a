// Functions whose answer is fixed in the single-host edition: it has no
// consumer trees, version record or locks to offer, and no host groups but
// the one of all its hosts (HostQueries.cpp).
#include "solo/librud/RudMemory.h"
#include "solo/librud/rud.h"

#include <cstdlib>
#include <cstring>

extern "C" {

int rud_mutex_create(void**) { return 0; }
int rud_mutex_lock(void*) { return 0; }
int rud_mutex_unlock(void*) { return 0; }

int rud_get_avail_resources_for_consumer(rud_handle*, const char*, void**) { return 0; }
int rud_getconsumertree(rud_handle*, const char*, void**) { return 0; }
int rud_getconsumerhosts(rud_handle*, const char*, void**) { return 0; }
int rud_getconsumerallocinfo(rud_handle*, const char*, void**) { return -1; }

rud_unameinfo* rud_uname(rud_handle*) { return nullptr; }

char* rud_getconfparam(const char* name, int) {
    if (!name) return nullptr;
    // Every parameter of the single-host edition is an environment variable.
    if (const char* value = std::getenv(name)) return rud::copyText(value);
    if (std::strcmp(name, "ANK_SEC_PLUGIN") == 0) return rud::copyText("sec_kelo_default");
    return nullptr;
}

}  // extern "C"
