#include "platform/guard/PluginHost.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace guard_host {

namespace {

const char SUFFIX[] = ".so";
const char ALIAS[] = "sec_kelo_default.so";
const char DEFAULT_PLUGIN[] = "sec_ank_default.so";

std::mutex loadLock;
void* library = nullptr;
char* loadedName = nullptr;
SecPluginOps table;
// Read without the lock by the handle functions; set last on load, cleared
// first on unload.
std::atomic<const SecPluginOps*> loaded{nullptr};

int getItem(const void* items, uint32_t id, void** value, int32_t* length) {
    if (!items || !value) return SEC_FAILED;
    int32_t ignored = 0;
    if (!length) length = &ignored;
    for (const sec_callback_entry* entry = static_cast<const sec_callback_entry*>(items); entry->id != 0; ++entry) {
        if (static_cast<uint32_t>(entry->id) != id) continue;
        if (!entry->function) return SEC_FAILED;
        *value = nullptr;
        *length = 0;
        if (entry->function(entry->id, entry->context, value, length) != 0) {
            std::free(*value);
            *value = nullptr;
            *length = 0;
            return SEC_FAILED;
        }
        return SEC_OK;
    }
    return SEC_FAILED;
}

int getContext(const SecPluginHandle* handle, void** context) {
    if (!handle || !context) return SEC_BAD_ARGUMENT;
    *context = handle->context;
    return SEC_OK;
}

int getItems(const SecPluginHandle* handle, void** items) {
    if (!handle || !items) return SEC_BAD_ARGUMENT;
    *items = handle->items;
    return SEC_OK;
}

int setContext(SecPluginHandle* handle, void* context) {
    if (!handle) return SEC_BAD_ARGUMENT;
    handle->context = context;
    return SEC_OK;
}

char* duplicate(const char* text) { return text ? ::strdup(text) : nullptr; }

const SecPluginHostTable HOST = {std::calloc, std::malloc, std::free,  std::realloc, duplicate,
                                 getItem,     getContext,  getItems,   setContext};

bool mandatorySlotsPresent(const SecPluginOps& ops) {
    return ops.client_initialize && ops.client_start && ops.client_step && ops.client_finalize &&
           ops.server_initialize && ops.server_start && ops.server_step && ops.server_finalize &&
           ops.local_username && ops.remote_username;
}

}  // namespace

std::string pluginFile(const std::string& folder, const std::string& name) {
    const size_t suffix = sizeof SUFFIX - 1;
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, SUFFIX) != 0) return "";
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return "";
    return folder + "/" + (name == ALIAS ? std::string(DEFAULT_PLUGIN) : name);
}

std::string pluginPath(const std::string& name) {
    const char* allowed = std::getenv("ANK_LIBDIR");
    if (!allowed || !*allowed) return "";
    char folder[PATH_MAX];
    char file[PATH_MAX];
    if (!::realpath(allowed, folder) || !::realpath(name.c_str(), file)) return "";
    const std::string prefix = std::string(folder) + (folder[std::strlen(folder) - 1] == '/' ? "" : "/");
    return std::string(file).compare(0, prefix.size(), prefix) == 0 ? std::string(file) : std::string();
}

std::string libraryFolder() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&libraryFolder), &info) || !info.dli_fname) return "";
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash ? std::string(info.dli_fname, slash - info.dli_fname) : std::string(".");
}

int load(const char* name, const char* param) {
    std::lock_guard<std::mutex> guard(loadLock);
    if (loaded.load()) return SEC_OK;
    if (!name) name = std::getenv("SEC_PLUGIN_NAME");
    if (!name) return SEC_FAILED;
    if (!param) param = std::getenv("SEC_PLUGIN_PARAM");
    std::string file;
    if (std::strchr(name, '/')) {
        file = pluginPath(name);
    } else {
        const std::string folder = libraryFolder();
        if (!folder.empty()) file = pluginFile(folder, name);
    }
    if (file.empty()) return SEC_LOAD_FAILED;
    void* opened = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!opened) return SEC_LOAD_FAILED;
    auto entry = reinterpret_cast<sec_plugin_initialize_function>(dlsym(opened, SEC_PLUGIN_ENTRY));
    if (!entry) {
        dlclose(opened);
        return SEC_NO_ENTRY;
    }
    char* nameCopy = ::strdup(name);
    if (!nameCopy) {
        dlclose(opened);
        return SEC_NO_MEMORY;
    }
    std::memset(&table, 0, sizeof table);
    if (entry(&HOST, param, &table) != SEC_OK || !mandatorySlotsPresent(table)) {
        std::free(table.name);
        std::memset(&table, 0, sizeof table);
        std::free(nameCopy);
        dlclose(opened);
        return SEC_PLUGIN_REFUSED;
    }
    library = opened;
    loadedName = nameCopy;
    loaded = &table;
    return SEC_OK;
}

int unload() {
    std::lock_guard<std::mutex> guard(loadLock);
    if (!loaded.load()) return SEC_OK;
    loaded = nullptr;
    if (table.finalize) table.finalize();
    std::free(table.name);
    std::memset(&table, 0, sizeof table);
    std::free(loadedName);
    loadedName = nullptr;
    dlclose(library);
    library = nullptr;
    return SEC_OK;
}

const SecPluginOps* operations() { return loaded.load(); }

const SecPluginHostTable& hostTable() { return HOST; }

}  // namespace guard_host
