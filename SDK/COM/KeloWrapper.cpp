#include "SDK/COM/KeloWrapper.h"

namespace kelocom {

BSTR readCachedId(CriticalSection& lock, BSTR& cache, const std::function<int32_t(const char**)>& getter) {
    AutoLock hold(&lock);
    if (SysStringLen(cache) == 0) {
        const char* text = nullptr;
        int32_t rc = getter(&text);
        if (rc < 0) KELOCOM_RAISE_KELO_ERROR(rc);
        BSTR converted = Utf8ToBstr(text);
        if (!converted) KELOCOM_RAISE_COM_ERROR(E_OUTOFMEMORY, "out of memory");
        SysFreeString(cache);
        cache = converted;
    }
    BSTR copy = SysAllocStringLen(cache, SysStringLen(cache));
    if (!copy) KELOCOM_RAISE_COM_ERROR(E_OUTOFMEMORY, "out of memory");
    return copy;
}

}  // namespace kelocom
