#include "platform/com/Apartment.h"

namespace {

struct ThreadEntry {
    unsigned count = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};
thread_local ThreadEntry g_entry;

// Only the threading bit chooses the model; the other flags (no DDE, speed
// over memory) ask for nothing this layer does.
DWORD threadingModel(DWORD flags) { return flags & COINIT_APARTMENTTHREADED; }

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

HRESULT CoInitializeEx(void*, DWORD flags) {
    const DWORD model = threadingModel(flags);
    if (g_entry.count == 0) {
        g_entry.model = model;
        g_entry.count = 1;
        return S_OK;
    }
    if (g_entry.model != model) return RPC_E_CHANGED_MODE;
    ++g_entry.count;
    return S_FALSE;
}

void CoUninitialize() {
    if (g_entry.count > 0) --g_entry.count;
}
