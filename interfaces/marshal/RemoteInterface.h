#ifndef INTERFACES_REMOTEINTERFACE_H
#define INTERFACES_REMOTEINTERFACE_H

// The generated remote-interface pattern. An interface is described once, as
// a list of its methods with their argument kinds and argument names:
//
//   #define IEXAMPLE_METHODS(METHOD)
//       METHOD(say, (Text, Long), "text, number")
//       METHOD(close, (), "")
//   (the macro's lines joined by backslashes)
//   CORV_REMOTE_INTERFACE(IExample, IEXAMPLE_METHODS)
//
// and this makes, in the list's order (the one order of the interface):
//   IExample::InterfaceNameTable   "IExample", then the method names
//   IExample::say_Call, ...        one call class per method (MethodCall)
//   IExample::registerPrototypes   one new prototype per method into a set
//   IExample::CallCompletionImp    the receiver: one pure virtual typed
//                                  method per interface method, and complete,
//                                  which dispatches a received call by name
//   IExampleProxy                  the proxy (InterfaceProxy)
//   IExampleClient                 the typed sender: one method per
//                                  interface method (Client, Sender)
// The marshalling, reading, dispatching and sending are the templates'
// (MethodCall.h, Receiver.h, MarshalClient.h); these macros only give them names.

#include "interfaces/marshal/ArgumentKinds.h"
#include "interfaces/marshal/MarshalClient.h"
#include "interfaces/marshal/InterfaceProxy.h"
#include "interfaces/marshal/MethodCall.h"
#include "interfaces/marshal/Receiver.h"

#include <ace/Unbounded_Set.h>

#include <memory>
#include <utility>

namespace corvCDRMarshal {

// Inserts a new prototype into the set; it is freed when the set refuses it.
// An allocation failure leaves through std::bad_alloc.
template <class Call>
void insertPrototype(ACE_Unbounded_Set<tranzo::Call*>& prototypes) {
    std::unique_ptr<tranzo::Call> prototype(new Call());
    if (prototypes.insert(prototype.get()) == 0) prototype.release();
}

}  // namespace corvCDRMarshal

#define CORV_UNPAREN(...) __VA_ARGS__

#define CORV_NAME_ENTRY(name, kinds, names) #name,

#define CORV_CALL_CLASS(name, kinds, names)                                                            \
    struct name##_Call                                                                                 \
        : ::corvCDRMarshal::MethodCall<name##_Call, ::corvCDRMarshal::Args<CORV_UNPAREN kinds>> {      \
        static constexpr const char* methodName = #name;                                               \
        static constexpr const char* argumentNames = names;                                            \
        static_assert(::corvCDRMarshal::countNames(names) == ARGUMENT_COUNT,                           \
                      "each argument of " #name " has one name");                                      \
        using MethodCall::MethodCall;                                                                  \
    };

#define CORV_INSERT_PROTOTYPE(name, kinds, names) ::corvCDRMarshal::insertPrototype<name##_Call>(prototypes);

#define CORV_RECEIVER_METHOD(name, kinds, names) virtual name##_Call::ReceiverFunction name = 0;

#define CORV_DISPATCH_METHOD(name, kinds, names) dispatch.to<name##_Call>(*this, &CallCompletionImp::name) ||
#define CORV_DISPATCH_SAME_TEXT(name, kinds, names) \
    dispatch.toSameText<name##_Call>(*this, &CallCompletionImp::name) ||

#define CORV_SENDER_METHOD(name, kinds, names)                                                         \
    template <class... A>                                                                              \
    int name(A&&... arguments) {                                                                       \
        return ::corvCDRMarshal::Sender<Interface::name##_Call>::send(*this, sourceName,               \
                                                                      std::forward<A>(arguments)...);  \
    }

#define CORV_REMOTE_INTERFACE(X, METHODS)                                                              \
    struct X : ::corvCDRMarshal::ArgumentKinds {                                                       \
        static constexpr const char* InterfaceNameTable[] = {#X, METHODS(CORV_NAME_ENTRY)};            \
        METHODS(CORV_CALL_CLASS)                                                                       \
        class CallCompletionImp;                                                                       \
        static void registerPrototypes(ACE_Unbounded_Set<tranzo::Call*>& prototypes) {                 \
            METHODS(CORV_INSERT_PROTOTYPE)                                                             \
        }                                                                                              \
    };                                                                                                 \
    class X::CallCompletionImp : public ::corvCDRMarshal::Receiver {                                   \
    public:                                                                                            \
        METHODS(CORV_RECEIVER_METHOD)                                                                  \
        void complete(int32_t error, tranzo::Call* call) override {                                    \
            ::corvCDRMarshal::Dispatch dispatch(*this, error, call);                                   \
            (void)(METHODS(CORV_DISPATCH_SAME_TEXT) METHODS(CORV_DISPATCH_METHOD) false);              \
        }                                                                                              \
    };                                                                                                 \
    class X##Proxy : public ::corvCDRMarshal::InterfaceProxy {                                         \
    public:                                                                                            \
        using InterfaceProxy::InterfaceProxy;                                                          \
    };                                                                                                 \
    class X##Client : public ::corvCDRMarshal::Client {                                                \
    public:                                                                                            \
        typedef X Interface;                                                                           \
        static constexpr const char* sourceName = #X "Client";                                         \
        using Client::Client;                                                                          \
        METHODS(CORV_SENDER_METHOD)                                                                    \
    };

#endif
