// The security plug-in's credential cache file, as a client that logs on
// with a saved credential reads it (any file a user left or damaged at the
// cache's place), and the serialised credential a caller hands the plug-in.
// Both go through the plug-in's own entry and operation table.
#include "fuzz/FuzzSupport.h"
#include "platform/guard/sec_plugin.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

extern "C" int sec_plugin_initialize(const SecPluginHostTable* table, const char* param, SecPluginOps* ops);

namespace {

SecPluginOps operations;

int getContext(const SecPluginHandle* handle, void** context) {
    *context = handle->context;
    return 0;
}

int getItems(const SecPluginHandle* handle, void** items) {
    *items = handle->items;
    return 1;
}

int setContext(SecPluginHandle* handle, void* context) {
    handle->context = context;
    return 0;
}

int getItem(const void*, uint32_t, void**, int32_t*) { return 1; }

// Reads the record through the cache file, or hands it over directly, then
// takes what the plug-in kept back out.
void readRecord(const uint8_t* data, size_t size, bool throughFile) {
    SecPluginHandle handle{};
    handle.ops = &operations;
    if (operations.client_initialize(&handle) != 0) return;
    if (throughFile) {
        const std::string path = fuzz::fileOf(data, size, "secankcc");
        ::chmod(path.c_str(), 0600);
        ::setenv("ANKCC_FILE", path.c_str(), 1);
        operations.read_cred(&handle);
    } else if (size > 0) {
        // A positive length bounds the record (a length of 0 means a zero-ended text).
        operations.set_cred(&handle, data, static_cast<int32_t>(size));
    }
    void* record = nullptr;
    int32_t length = 0;
    if (operations.get_cred(&handle, &record, &length) == 0) std::free(record);
    operations.free_cred(&handle);
    operations.client_finalize(&handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string path = fuzz::fileOf(nullptr, 0, "unused");
    static SecPluginHostTable host{};
    host.getItem = getItem;
    host.getContext = getContext;
    host.getItems = getItems;
    host.setContext = setContext;
    return sec_plugin_initialize(&host, path.substr(0, path.rfind('/')).c_str(), &operations);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readRecord(data, size, true);
    readRecord(data, size, false);
    return 0;
}
