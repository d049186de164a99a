#include "servers/tep/daemon/service/SiAdaptorFactory.h"

#include "servers/tep/daemon/service/BasicSiAdaptor.h"

#include <new>

namespace tep {

SiAdaptorFactory* SiAdaptorFactory::instance() {
    static SiAdaptorFactory factory;
    return &factory;
}

BasicSiAdaptor* SiAdaptorFactory::getSiAdaptor(ServiceProperty&, IInstanceOwner* owner) {
    return new (std::nothrow) BasicSiAdaptor(owner);
}

}  // namespace tep
