#ifndef SDK_CPP_MESSAGE_H
#define SDK_CPP_MESSAGE_H

#include "ISerializeable.h"
#include "KeloSmartPtr.h"
#include "Streams.h"

namespace kelo {
inline namespace cppapi {

// Base of user messages (task inputs, outputs, common data): the user writes
// the fields in serialize and reads them back in the same order in
// deserialize. kelobase reaches a message through ISerializeable; whatever
// the user's code throws becomes that call's failure code, with the error
// as the thread's last exception: nothing escapes into kelobase. A message
// is owned by the user, not counted (AddRef and Release change nothing).
class Message : public IMessage {
public:
    virtual void serialize(KeloSmartPtr<OutputStream>& stream) = 0;
    virtual void deserialize(KeloSmartPtr<InputStream>& stream) = 0;
    virtual ~Message();

    // The bridge kelobase calls.
    int32_t serialize(IObjectUnknown* outputStream) override;
    int32_t deserialize(IObjectUnknown* inputStream) override;
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t QueryInterface(const char* iid, void** out) override;
};

}  // namespace cppapi
}  // namespace kelo

#endif
