/*
 * Creates a new adaptor for the given broker on each call, or returns null when memory runs out.
 */
#include "SiAdaptorFactory.h"

#include "BasicSiAdaptor.h"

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
