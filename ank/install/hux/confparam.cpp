#include "confparam.h"

#include "ankconf.h"
#include "rud_log.h"

#include <cstdlib>

// The orchestration client's reader of ank.conf, with the environment over
// the file, for one key.
char* huxGetConfParam(const char* name) {
    if (!name) {
        rud_errno = 1;
        return nullptr;
    }
    struct config_param table[] = {{name, nullptr}, {nullptr, nullptr}};
    readAnkConfOverlay_(nullptr, table);
    if (!table[0].paramValue) rud_errno = 48;
    return table[0].paramValue;
}

void huxFreeConfParam(char* value) { std::free(value); }
