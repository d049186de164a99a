#include "interfaces/marshal/MarshalClient.h"

#include "base/VorAssert.h"

#include <string>

namespace corvCDRMarshal {

Client::Client(tranzo::Proxy* p) { send_.value.proxy = p ? p->reference() : nullptr; }

Client::~Client() {
    if (send_.value.proxy) send_.value.proxy->release();
}

void Client::setProxy(tranzo::Proxy* p) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(send_.value.lock);
    tranzo::Proxy* previous = send_.value.proxy;
    send_.value.proxy = p ? p->reference() : nullptr;
    if (previous) previous->release();
}

tranzo::Proxy* Client::getProxy() {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(send_.value.lock);
    return send_.value.proxy;
}

int Client::hand(std::unique_ptr<tranzo::Call> call) {
    // The lock keeps the proxy while it takes the call, so a send costs no
    // reference on it (a setProxy meanwhile waits). The lock is recursive:
    // a proxy that completes at once may reach this client again.
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(send_.value.lock);
    if (send_.value.proxy == nullptr) return -9;
    const int result = send_.value.proxy->send(call.get(), this);
    if (result == 0) call.release();  // notify deletes it
    return result;
}

void reportNullArgument(const char* source, const char* argumentNames, size_t index) {
    const std::string names(argumentNames ? argumentNames : "");
    size_t start = 0;
    for (size_t i = 0; i < index && start != std::string::npos; ++i) {
        start = names.find(',', start);
        if (start != std::string::npos) ++start;
    }
    std::string name = start == std::string::npos ? "" : names.substr(start, names.find(',', start) - start);
    const size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
    vor::assertFailed((name + " != 0").c_str(), source, __LINE__);
}

}  // namespace corvCDRMarshal
