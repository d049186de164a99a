#include "servers/tep/daemon/instances/SiAdaptorFactory.h"

#include "servers/tep/daemon/instances/BasicSiAdaptor.h"

#include <new>

namespace tep {

SiAdaptorFactory* SiAdaptorFactory::instance() {
    static SiAdaptorFactory factory;
    return &factory;
}

BasicSiAdaptor* SiAdaptorFactory::getSiAdaptor(ServiceProperty&, ServiceBroker* broker) {
    return new (std::nothrow) BasicSiAdaptor(broker);
}

}  // namespace tep
