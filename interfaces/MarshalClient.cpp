/*
 * Keeps a counted reference to a proxy, hands calls to it, and names the argument at fault when a
 * call is given a null one.
 */
#include "MarshalClient.h"

#include "VorAssert.h"

#include <string>
#include <system_error>

namespace corvCDRMarshal {

Client::Client(tranzo::Proxy* p) : proxy(p ? p->reference() : nullptr) {}

Client::~Client() {
    if (proxy) proxy->release();
}

void Client::setProxy(tranzo::Proxy* p) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    tranzo::Proxy* previous = proxy;
    // The new reference is taken before the old one is dropped, so setting the same proxy again
    // cannot end it.
    proxy = p ? p->reference() : nullptr;
    if (previous) previous->release();
}

tranzo::Proxy* Client::getProxy() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return proxy;
}

// Sends outside the lock on a reference of its own, so setProxy may swap the proxy meanwhile.
// Gives -9 without a proxy; after a nonzero result the call is deleted here.
int Client::hand(std::unique_ptr<tranzo::Call> call) {
    tranzo::Proxy* current = nullptr;
    try {
        std::lock_guard<std::recursive_mutex> guard(lock);
        current = proxy ? proxy->reference() : nullptr;
    } catch (const std::system_error&) {
        return -1;
    }
    if (current == nullptr) return -9;
    const int result = current->send(call.get(), this);
    current->release();
    if (result == 0) call.release();  // notify deletes it
    return result;
}

// Index counts from 0: with "contextId, appName" and 1, one comma is passed and trimming leaves
// "appName". An index past the list gives an empty name.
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
