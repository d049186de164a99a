#include "BasicSiAdaptor.h"

namespace tep {

BasicSiAdaptor::BasicSiAdaptor(ServiceBroker* broker) : broker_(broker) {}

int32_t BasicSiAdaptor::allocateService(ServiceProperty&, int32_t, int32_t, bool) {
    return -1;
}

int32_t BasicSiAdaptor::groupAllocateService(ServiceProperty&, int32_t, int32_t, bool) {
    return -1;
}

int32_t BasicSiAdaptor::deallocateService(ServiceProperty&, int32_t) {
    return -1;
}

int32_t BasicSiAdaptor::bindService(SessionProperty*, ServiceProperty&, int32_t, bool) {
    return -1;
}

int32_t BasicSiAdaptor::updateSession(SessionProperty*, ServiceProperty&, int32_t, bool, bool) {
    return -1;
}

int32_t BasicSiAdaptor::unbindService(SessionProperty*, ServiceProperty&, int32_t, bool) {
    return -1;
}

int32_t BasicSiAdaptor::invokeService(SessionProperty*, TaskProperty&, ServiceProperty&, int32_t) {
    return -1;
}

int32_t BasicSiAdaptor::interruptService(ServiceProperty&, int32_t) {
    return -1;
}

void BasicSiAdaptor::terminateProcess(ServiceProperty&) {}

bool BasicSiAdaptor::isProcessAlive(int32_t) {
    return false;
}

}  // namespace tep
