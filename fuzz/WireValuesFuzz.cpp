// The base library's wire readers (the XDR-style encodings every remote
// call's arguments use): the first byte picks the reader, the rest is the
// encoding; what a reader made is freed as its callers free it.
#include "fuzz/FuzzSupport.h"
#include "messaging/wire/VorTypes.h"

#include <functional>
#include <vector>

namespace {

template <class T, class Free>
std::function<void(ACE_InputCDR&)> reading(Free free) {
    return [free](ACE_InputCDR& in) {
        T* value = nullptr;
        in >> value;
        free(value);
    };
}

const std::vector<std::function<void(ACE_InputCDR&)>>& readers() {
    static const std::vector<std::function<void(ACE_InputCDR&)>> all = {
        reading<IVorErrorInfo>([](IVorErrorInfo* e) { delete e; }),
        reading<ACE_Message_Block>([](ACE_Message_Block* b) {
            if (b) b->release();
        }),
        [](ACE_InputCDR& in) {
            ACE_Message_Block* b = nullptr;
            readSyncBlock(in, b);
            if (b) b->release();
        },
        reading<VorActionsInfo>([](VorActionsInfo* d) { delete d; }),
        reading<VorVersion>([](VorVersion* v) { delete v; }),
        reading<TaskInputVector>(deleteTaskInputs),
        reading<TaskOutputVector>(deleteTaskOutputItems),
        reading<AllocResultVector>(deleteAllocResults),
        reading<TextPairVector>(deleteTextPairs),
        reading<TextList>(deleteTextList),
        reading<TaskIdList>([](TaskIdList* l) { delete l; }),
        reading<TextTriple>(deleteTextTriple),
        reading<uint32_t>([](uint32_t* n) { delete n; }),
        [](ACE_InputCDR& in) {
            ACE_CString* text = nullptr;
            readOptionalText(in, text);
            delete text;
        },
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& all = readers();
    fuzz::Input in(data + 1, size - 1);
    all[data[0] % all.size()](*in);
    return 0;
}
