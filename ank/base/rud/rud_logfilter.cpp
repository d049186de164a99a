// The log's class mask and its per-category debug filter.
#include "confscan.h"
#include "hash.h"
#include "rud_log_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

const struct {
    const char* name;
    uint32_t bit;
} kClasses[] = {
    {"LC_TRACE", RUD_LC_TRACE},     {"LC_COMM", RUD_LC_COMM},         {"LC_AUTH", RUD_LC_AUTH},
    {"LC_MEM", RUD_LC_MEM},         {"LC_SYS", RUD_LC_SYS},           {"LC_PERF", RUD_LC_PERF},
    {"LC_RSRC", RUD_LC_RSRC},       {"LC_ALLOC", RUD_LC_ALLOC},       {"LC_CONTAINER", RUD_LC_CONTAINER},
    {"LC_ACTIVITY", RUD_LC_ACTIVITY}, {"LC_WEX", RUD_LC_WEX},         {"LC_CLIENT", RUD_LC_CLIENT},
    {"LC_EVENT", RUD_LC_EVENT},     {"LC_QUERY", RUD_LC_QUERY},       {"LC_RECOVER", RUD_LC_RECOVER},
    {"LC_CONF", RUD_LC_CONF},
};

// Bit of a class name, 0 when unknown.
uint32_t classBit(const char* name) {
    for (const auto& row : kClasses)
        if (std::strcmp(name, row.name) == 0) return row.bit;
    return 0;
}

// Calls take(word) for each word of the list; stops when it returns false.
template <typename Take>
void forEachWord(const char* list, Take take) {
    if (!list) return;
    char* copy = strdup(list);
    if (!copy) return;
    char* cursor = copy;
    while (char* word = nextWord_(&cursor))
        if (!take(word)) break;
    std::free(copy);
}

const char* const kCategories[] = {nullptr, "alloc", "container", "debug_consumer", "debug_user", "debug_host"};
constexpr int kFilterBuckets = 101;

struct FilterEntry {
    int all;
    HashTab* names;  // admitted names (values: their copies), or null
};

HashTab* g_filter = nullptr;

void freeEntry(void* value) {
    auto* entry = static_cast<FilterEntry*>(value);
    if (entry->names) hashTabFree_(entry->names, nullptr);
    std::free(entry);
}

}  // namespace

extern "C" uint32_t rud_setlogclass(const char* classList) {
    uint32_t mask = 0;
    forEachWord(classList, [&](const char* word) {
        mask |= classBit(word);
        return true;
    });
    rud_logclass = mask;
    return mask;
}

extern "C" int rud_checklogclass(const char* classList) {
    int result = 0;
    forEachWord(classList, [&](const char* word) {
        if (classBit(word) == 0) result = -1;
        return result == 0;
    });
    return result;
}

extern "C" int rud_setdebugfilter(int count, const rud_debugfilter_t* pairs) {
    if (count <= 0 || !pairs) return -1;
    if (!g_filter && !(g_filter = hashTabCreate_(kFilterBuckets))) return -1;
    for (int i = 0; i < count; ++i) {
        const char* category = pairs[i].category;
        const char* value = pairs[i].value;
        if (!category || !value) continue;
        auto* entry = static_cast<FilterEntry*>(hashTabLookup_(g_filter, category));
        if (!entry) {
            entry = static_cast<FilterEntry*>(std::calloc(1, sizeof(FilterEntry)));
            if (!entry) return -1;
            hashTabInsert_(g_filter, category, entry);
        }
        if (entry->all) continue;
        if (std::strcmp(value, "all") == 0) {
            entry->all = 1;
            continue;
        }
        if (!entry->names && !(entry->names = hashTabCreate_(kFilterBuckets))) return -1;
        char* copy = strdup(value);
        if (!copy) return -1;
        hashTabInsert_(entry->names, value, copy);
    }
    return 0;
}

extern "C" int rudLogFilterAdmits_(int category, const char* name) {
    if (category == RUD_DEBUG_NONE) return 1;
    if (!name || !g_filter || category < RUD_DEBUG_ALLOC || category > RUD_DEBUG_HOST) return 0;
    auto* entry = static_cast<FilterEntry*>(hashTabLookup_(g_filter, kCategories[category]));
    if (!entry) return 0;
    if (entry->all || std::strcmp(name, "all") == 0) return 1;
    return entry->names && hashTabLookup_(entry->names, name) ? 1 : 0;
}

extern "C" void rudLogFilterFree_(void) {
    if (g_filter) hashTabFree_(g_filter, freeEntry);
    g_filter = nullptr;
}
