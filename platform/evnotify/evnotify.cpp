#include "platform/evnotify/evnotify.h"
#include "platform/evnotify/evnotify_plugin.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct Definition {
    std::string component;
    int32_t code;
    std::string name;
    int32_t level;
};

struct Plugin {
    void* module;
    void* state;
    evnotify_plugin_notify_fn notify;
    evnotify_plugin_close_fn close;
};

struct Library {
    std::mutex lock;
    bool initialised = false;
    std::string program;
    std::vector<Definition> definitions;
    int threshold = EVNOTIFY_LEVEL_INFO;
    std::vector<Plugin> plugins;
};

Library& library() {
    // Never destroyed: plug-ins may still be called while the process exits.
    static Library* instance = new Library();
    return *instance;
}

const Definition* find(const Library& lib, const char* component, int32_t code) {
    if (!component) return nullptr;
    for (const Definition& d : lib.definitions)
        if (d.code == code && d.component == component) return &d;
    return nullptr;
}

void endUse(Library& lib) {
    for (auto it = lib.plugins.rbegin(); it != lib.plugins.rend(); ++it) {
        it->close(it->state);
        dlclose(it->module);
    }
    lib.plugins.clear();
    lib.definitions.clear();
    lib.program.clear();
    lib.initialised = false;
}

const char* text(const char* value) { return value ? value : ""; }

}  // namespace

extern "C" {

int event_init(const char* program, int count, const event_def* table, int threshold) {
    if (count < 0 || (count > 0 && !table)) return EVNOTIFY_BAD_ARGUMENT;
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    endUse(lib);
    for (int i = 0; i < count; ++i)
        lib.definitions.push_back({text(table[i].component), table[i].code, text(table[i].name), table[i].level});
    lib.program = text(program);
    lib.threshold = threshold;
    lib.initialised = true;
    return 0;
}

void event_setthreshold(int threshold) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    lib.threshold = threshold;
}

int event_loadplugin(const char* path, const char* parameter) {
    if (!path || !*path) return EVNOTIFY_BAD_ARGUMENT;
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.initialised) return EVNOTIFY_NOT_INITIALISED;
    // RTLD_LOCAL keeps two plug-ins' symbols apart; a path without "/" would
    // be searched for, so only a path that names a file is accepted.
    if (std::string(path).find('/') == std::string::npos) return EVNOTIFY_BAD_ARGUMENT;
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) return EVNOTIFY_LOAD_FAILED;
    auto open = reinterpret_cast<evnotify_plugin_open_fn>(dlsym(module, "evnotify_plugin_open"));
    auto notify = reinterpret_cast<evnotify_plugin_notify_fn>(dlsym(module, "evnotify_plugin_notify"));
    auto close = reinterpret_cast<evnotify_plugin_close_fn>(dlsym(module, "evnotify_plugin_close"));
    if (!open || !notify || !close) {
        dlclose(module);
        return EVNOTIFY_LOAD_FAILED;
    }
    void* state = nullptr;
    if (open(text(parameter), &state) != 0) {
        dlclose(module);
        return EVNOTIFY_PLUGIN_FAILED;
    }
    lib.plugins.push_back({module, state, notify, close});
    return 0;
}

int event_getlevel4code(const char* component, int32_t code, int32_t* level) {
    if (!level) return EVNOTIFY_BAD_ARGUMENT;
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.initialised) return EVNOTIFY_NOT_INITIALISED;
    const Definition* d = find(lib, component, code);
    if (!d) return EVNOTIFY_UNKNOWN_EVENT;
    *level = d->level;
    return 0;
}

const char* event_getname4code(const char* component, int32_t code) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    const Definition* d = find(lib, component, code);
    return d ? d->name.c_str() : nullptr;
}

int event_trigger(const char* component, int32_t code, int, const char* message) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (!lib.initialised) return EVNOTIFY_NOT_INITIALISED;
    const Definition* d = find(lib, component, code);
    if (!d) return EVNOTIFY_UNKNOWN_EVENT;
    if (d->level > lib.threshold) return 0;
    evnotify_event event{lib.program.c_str(), d->component.c_str(), d->code, d->name.c_str(), d->level, text(message)};
    int result = 0;
    for (const Plugin& plugin : lib.plugins)
        if (plugin.notify(plugin.state, &event) != 0) result = EVNOTIFY_PLUGIN_FAILED;
    return result;
}

void event_fini(void) {
    Library& lib = library();
    std::lock_guard<std::mutex> guard(lib.lock);
    endUse(lib);
}

}  // extern "C"
