// The slots of a consumer tree summed up every level to the root asked for.
#include "ank/install/hux/rud/rud_op_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace rud_op;

namespace {

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// Component by component; fewer components first when the shared ones are
// equal.
bool pathLess(const std::string& a, const std::string& b) {
    const std::vector<std::string> ca = components(a), cb = components(b);
    for (size_t i = 0; i < ca.size() && i < cb.size(); ++i)
        if (ca[i] != cb[i]) return ca[i] < cb[i];
    return ca.size() < cb.size();
}

bool within(const std::string& path, const std::string& current) {
    return path == current || (path.size() > current.size() && path.compare(0, current.size(), current) == 0 &&
                               path[current.size()] == '/');
}

struct Summed {
    std::string path;
    std::vector<std::pair<std::string, int32_t>> entries;  // by entry name, first seen first
};

}  // namespace

extern "C" int rud_sumconsumertree(RudHandle* handle, const char* const* root, rud_namedslots_t** records) {
    if (!handle || !root || !records) return fail(1);
    const std::string rootPath = *root ? *root : "";
    rud_namedslots_t* array = nullptr;
    int32_t count = 0;
    if (call(
            handle, 72, [&](XDR* xdrs, PacketHeader*) { return text(xdrs, rootPath.c_str()); },
            [&](XDR* xdrs, PacketHeader* h) { return xdr_rud_namedslotsarray_(xdrs, &array, &count, h) != 0; }) < 0)
        return -1;
    try {
        std::vector<rud_namedslots_t*> sorted;
        for (int32_t i = 0; i < count; ++i) sorted.push_back(&array[i]);
        std::stable_sort(sorted.begin(), sorted.end(), [](const rud_namedslots_t* a, const rud_namedslots_t* b) {
            return pathLess(a->path ? a->path : "", b->path ? b->path : "");
        });
        std::vector<Summed> sums;
        std::set<std::string> done;
        for (size_t i = 0; i < sorted.size(); ++i) {
            std::string current = sorted[i]->path ? sorted[i]->path : "";
            while (!current.empty() && !done.count(current)) {
                Summed sum{current, {}};
                for (size_t j = i; j < sorted.size(); ++j) {
                    if (!within(sorted[j]->path ? sorted[j]->path : "", current)) continue;
                    for (int32_t e = 0; e < sorted[j]->count; ++e) {
                        const rud_hostslots_t& entry = sorted[j]->entries[e];
                        const std::string name = entry.hostName ? entry.hostName : "";
                        auto found = std::find_if(sum.entries.begin(), sum.entries.end(),
                                                  [&](const std::pair<std::string, int32_t>& s) { return s.first == name; });
                        if (found != sum.entries.end())
                            found->second += entry.slots;
                        else
                            sum.entries.emplace_back(name, entry.slots);
                    }
                }
                sums.push_back(sum);
                done.insert(current);
                if (current == rootPath) break;
                const size_t slash = current.rfind('/');
                current = slash == std::string::npos ? std::string() : current.substr(0, slash);
            }
        }
        rud_destroy_namedslots_array(array, count);
        array = nullptr;
        std::stable_sort(sums.begin(), sums.end(), [](const Summed& a, const Summed& b) { return pathLess(a.path, b.path); });
        auto* out = static_cast<rud_namedslots_t*>(std::calloc(sums.empty() ? 1 : sums.size(), sizeof(rud_namedslots_t)));
        if (!out) return fail(2);
        for (size_t i = 0; i < sums.size(); ++i) {
            out[i].path = strdup(sums[i].path.c_str());
            out[i].count = static_cast<int32_t>(sums[i].entries.size());
            out[i].entries = static_cast<rud_hostslots_t*>(
                std::calloc(sums[i].entries.empty() ? 1 : sums[i].entries.size(), sizeof(rud_hostslots_t)));
            bool ok = out[i].path && out[i].entries;
            for (size_t e = 0; ok && e < sums[i].entries.size(); ++e) {
                out[i].entries[e].hostName = strdup(sums[i].entries[e].first.c_str());
                out[i].entries[e].slots = sums[i].entries[e].second;
                ok = out[i].entries[e].hostName != nullptr;
            }
            if (!ok) {
                rud_destroy_namedslots_array(out, static_cast<int32_t>(i + 1));
                return fail(2);
            }
        }
        *records = out;
        return static_cast<int>(sums.size());
    } catch (const std::bad_alloc&) {
        rud_destroy_namedslots_array(array, count);
        return fail(2);
    }
}
