#ifndef SDK_BASE_BASEINPUTSTREAM_H
#define SDK_BASE_BASEINPUTSTREAM_H

#include "BaseObjectRoot.h"
#include "IDataStreams.h"

namespace kelo {

// An input stream, made through CreateInstance<BaseInputStream>; it answers
// for IObjectUnknown and IInputStream.
class BaseInputStream : public BaseObjectRoot, public IInputStream {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseInputStream";

    BaseInputStream() = default;
    int32_t QueryInterface(const char* iid, void** out) override;

protected:
    ~BaseInputStream() override = default;
};

}  // namespace kelo

#endif
