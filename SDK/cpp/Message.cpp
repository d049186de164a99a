#include "SDK/cpp/Message.h"

#include "SDK/cpp/ApiErrors.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <cstring>
#include <string>

namespace kelo {
inline namespace cppapi {

namespace {

const char MESSAGE_SOURCE[] = "KeloMessage";
const int32_t MESSAGE_UNEXPECTED = static_cast<int32_t>(0x80000001u);
const int32_t NULL_ARGUMENT = static_cast<int32_t>(0x86004E35u);
const int32_t NO_INTERFACE = static_cast<int32_t>(0x86004E39u);

// A caught KeloException becomes the thread's last error: its own error
// object, or, when it holds none (one the user built), a new one with its
// code and message, so the message is not lost.
int32_t storeAndCode(const KeloException& exception) {
    IException* error = exception.toIException();
    if (!error) error = newError(exception.getInternalCode(), exception.what(), MESSAGE_SOURCE, __LINE__);
    setLastError(error);
    return exception.getInternalCode();
}

// Runs the user's step; whatever it throws becomes a result code.
template <class Step>
int32_t bridged(Step step) {
    try {
        step();
        return 0;
    } catch (const KeloException& exception) {
        return storeAndCode(exception);
    } catch (...) {
        setLastError(newError(MESSAGE_UNEXPECTED, "Unexpected Exception Caught", MESSAGE_SOURCE, __LINE__));
        return MESSAGE_UNEXPECTED;
    }
}

template <class I>
InterfaceSmartPtr<I> streamOf(IObjectUnknown* object, const char* iid) {
    if (!object) raiseError(NULL_ARGUMENT, "NULL stream passed to Message", MESSAGE_SOURCE, __LINE__);
    InterfaceSmartPtr<I> stream;
    checked(object->QueryInterface(iid, reinterpret_cast<void**>(&stream)), MESSAGE_SOURCE, __LINE__);
    return stream;
}

}  // namespace

Message::~Message() = default;

int32_t Message::serialize(IObjectUnknown* outputStream) {
    return bridged([&] {
        InterfaceSmartPtr<IOutputStream> stream = streamOf<IOutputStream>(outputStream, __uuidofIOutputStream());
        KeloSmartPtr<OutputStream> wrapped(new OutputStream(stream.get()));
        serialize(wrapped);
    });
}

int32_t Message::deserialize(IObjectUnknown* inputStream) {
    return bridged([&] {
        InterfaceSmartPtr<IInputStream> stream = streamOf<IInputStream>(inputStream, __uuidofIInputStream());
        KeloSmartPtr<InputStream> wrapped(new InputStream(stream.get()));
        deserialize(wrapped);
    });
}

int32_t Message::QueryInterface(const char* iid, void** out) {
    if (!out) return NULL_ARGUMENT;
    *out = nullptr;
    if (iid && (std::strcmp(iid, __uuidofIObjectUnknown()) == 0 || std::strcmp(iid, __uuidofISerializeable()) == 0 ||
                std::strcmp(iid, __uuidofIMessage()) == 0)) {
        *out = static_cast<IMessage*>(this);
        if (std::strcmp(iid, __uuidofIObjectUnknown()) == 0) *out = static_cast<IObjectUnknown*>(this);
        if (std::strcmp(iid, __uuidofISerializeable()) == 0) *out = static_cast<ISerializeable*>(this);
        return 0;
    }
    const std::string text = std::string("Interface not supported - ") + (iid ? iid : "(null)");
    setLastError(newError(NO_INTERFACE, text.c_str(), MESSAGE_SOURCE, __LINE__));
    return NO_INTERFACE;
}

}  // namespace cppapi
}  // namespace kelo
