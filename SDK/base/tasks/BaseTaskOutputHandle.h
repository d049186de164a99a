#ifndef SDK_BASE_BASETASKOUTPUTHANDLE_H
#define SDK_BASE_BASETASKOUTPUTHANDLE_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/ITaskHandles.h"
#include "interfaces/client/OrkFrontEndTypes.h"

#include <string>

class ACE_Message_Block;

namespace kelo {

// The handle of one task result, made through CreateInstance and given the
// received record once; read-only afterwards. Its output is read through a
// new input stream over the received octets (never copied); a failed task's
// block holds the error object in its wire form. Only getId, which makes
// its text once, takes the object lock: the rest read what initialize set.
class BaseTaskOutputHandle : public BaseObjectRoot, public ITaskOutputHandle {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseTaskOutputHandle";

    BaseTaskOutputHandle() = default;
    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t getId(const char** id) override;
    int32_t isSuccessful(bool* successful) override;
    int32_t getMessage(IObjectUnknown** messageStream) override;
    int32_t getException(IException** exception) override;

    // Takes the record over; it must carry a message block. Once only; raises.
    void initialize(TaskOutput* record);

protected:
    ~BaseTaskOutputHandle() override;

private:
    int32_t m_taskId = 0;
    std::string m_taskIdText;
    bool m_isSuccessful = false;
    ACE_Message_Block* m_output = nullptr;
    TaskOutput* m_taskOutput = nullptr;
};

}  // namespace kelo

#endif
