#ifndef SDK_BASE_BASEOUTPUTSTREAM_H
#define SDK_BASE_BASEOUTPUTSTREAM_H

#include "BaseObjectRoot.h"
#include "IDataStreams.h"

namespace kelo {

// An output stream, made through CreateInstance<BaseOutputStream>; it answers
// for IObjectUnknown and IOutputStream.
class BaseOutputStream : public BaseObjectRoot, public IOutputStream {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseOutputStream";

    BaseOutputStream() = default;
    int32_t QueryInterface(const char* iid, void** out) override;

protected:
    ~BaseOutputStream() override = default;
};

}  // namespace kelo

#endif
