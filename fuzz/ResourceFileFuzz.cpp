// The agent's resource file (hosts, their slots and addresses, the stack's
// services), as the agent and the orchestration library read it.
#include "fuzz/FuzzSupport.h"
#include "base/KeloI18n.h"
#include "solo/agent/support/RudResourceConf.h"
#include "base/VorException.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    KeloI18n::instance()->init(0, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RudResourceConf* conf = RudResourceConf::instance();
    conf->reset();
    if (conf->init(fuzz::fileOf(data, size, "rud_resource.conf").c_str()) < 0) delete vor::takeLastError();
    return 0;
}
