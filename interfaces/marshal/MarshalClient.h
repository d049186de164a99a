#ifndef INTERFACES_MARSHALCLIENT_H
#define INTERFACES_MARSHALCLIENT_H

#include "common/sync/CacheLine.h"
#include "common/sync/RecursiveFutexMutex.h"
#include "messaging/calls/CallCompletion.h"
#include "interfaces/marshal/Counted.h"
#include "interfaces/marshal/MethodCall.h"
#include "messaging/calls/Proxy.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

namespace corvCDRMarshal {

template <class Call, class Arguments = typename Call::Arguments>
struct Sender;

// Base of every generated typed sender XClient: one method per interface
// method builds the call (which marshals the arguments) and hands it to the
// proxy. A method returns 0 when the proxy took the call; -1 for a null
// asserted argument (a soft assertion "<argument> != 0" is logged, nothing
// is sent) or no memory; -9 without a proxy; -100 when the
// arguments could not be marshalled; otherwise the proxy's refusal. The
// caller keeps everything it passes. A sent call is deleted by notify once
// the send completed, successful or not; a derived class that replaces
// notify still deletes the call. Counted; the constructor takes the first
// reference.
class Client : public tranzo::CallCompletion, public virtual Counted {
public:
    // Takes a reference on the proxy when there is one.
    explicit Client(tranzo::Proxy* proxy);

    void notify(tranzo::Call* call, int32_t error) override { delete call; }
    // A sender receives nothing.
    void complete(int32_t error, tranzo::Call* call) override {}
    tranzo::CallCompletion* reference() override {
        addReference();
        return this;
    }
    int release() override { return dropReference(); }
    virtual int destroy() { return release(); }

    // Replaces the proxy (null allowed), taking a reference on the new one.
    void setProxy(tranzo::Proxy* proxy);
    // The current proxy (null when none); no reference is taken for the caller.
    tranzo::Proxy* getProxy();

protected:
    ~Client() override;

private:
    template <class, class>
    friend struct Sender;

    // Sends a marshalled call; on 0 the send owns it, otherwise it is deleted.
    int hand(std::unique_ptr<tranzo::Call> call);

    // What a send reads and locks, alone on its line: the reference count
    // and a derived class's members change on the writer's thread per
    // message.
    struct SendSide {
        tranzo::Proxy* proxy;
        tranzo::RecursiveFutexMutex lock;
    };
    tranzo::OwnCacheLine<SendSide> send_;
};

// Logs the soft assertion "<name> != 0" for the index-th name of the list,
// as raised in the named source.
void reportNullArgument(const char* source, const char* argumentNames, size_t index);

// The body of every typed sender method.
template <class Call, class... Kinds>
struct Sender<Call, Args<Kinds...>> {
    static int send(Client& client, const char* source, typename Kinds::Param... arguments) {
        const bool missing[] = {(Kinds::asserted && Kinds::isNull(arguments))..., false};
        for (size_t i = 0; i < sizeof...(Kinds); ++i)
            if (missing[i]) {
                reportNullArgument(source, Call::argumentNames, i);
                return -1;
            }
        std::unique_ptr<Call> call;
        try {
            call.reset(new Call());
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return -1;
        }
        call->marshal(arguments...);
        if (!call->isMarshalled()) return -100;
        return client.hand(std::move(call));
    }
};

}  // namespace corvCDRMarshal

#endif
