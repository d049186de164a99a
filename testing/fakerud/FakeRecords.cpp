#include "testing/fakerud/FakeRecords.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace fakerud {

namespace {

typedef std::vector<std::pair<std::string, std::string>> Attributes;

struct HostSpec {
    std::string name;
    int32_t slots = 0;
    Attributes attributes;
};

struct AllocationSpec {
    std::string allocId;
    std::string consumer;
    std::vector<HostSpec> hosts;
};

struct ContainerSpec {
    std::string id;
    int32_t state = 0;
    std::string host;
};

struct ReclaimSpec {
    std::string allocId;
    std::vector<HostSpec> hosts;
};

// The registration replies of one client and the C records over them. The
// records are made once every spec is read, so no text moves afterwards.
struct ReplyMemory {
    std::vector<AllocationSpec> allocationSpecs;
    std::vector<ContainerSpec> containerSpecs;
    std::vector<ReclaimSpec> reclaimSpecs;

    std::vector<rud_allocreply> allocations;
    std::vector<std::vector<rud_host_slots>> allocationHosts;
    std::vector<std::vector<rud_host_attributes>> attributeLists;
    std::vector<std::vector<std::vector<rud_attribute>>> attributes;
    std::vector<rud_container_info> containers;
    std::vector<rud_reclaim_reply> reclaims;
    std::vector<std::vector<rud_host_slots>> reclaimHosts;
};

int32_t number(const std::string& word) { return static_cast<int32_t>(std::strtol(word.c_str(), nullptr, 10)); }

char* cText(const std::string& text) { return const_cast<char*>(text.c_str()); }

// "-" stands for a null text.
char* copyText(const std::string& word) { return word == "-" ? nullptr : strdup(word.c_str()); }

// "cpuf" carries a float, every other attribute a text.
void setAttribute(rud_attribute& attribute, char* name, const std::string& value, bool copy) {
    attribute.name = name;
    if (std::strcmp(name, "cpuf") == 0) {
        attribute.type = RUD_TYPE_FLOAT;
        attribute.value.f = std::strtof(value.c_str(), nullptr);
    } else {
        attribute.type = RUD_TYPE_STRING;
        attribute.value.s = copy ? strdup(value.c_str()) : cText(value);
    }
}

void readAttributes(const Tokens& words, size_t from, Attributes& attributes) {
    for (size_t i = from; i < words.size(); ++i) {
        const size_t equals = words[i].find('=');
        if (equals != std::string::npos)
            attributes.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
    }
}

void readReplyLine(const Tokens& words, ReplyMemory& memory) {
    const std::string& kind = words[1];
    if (kind == "allocation" && words.size() >= 4) {
        memory.allocationSpecs.push_back(AllocationSpec{words[2], words[3], {}});
    } else if (kind == "host" && words.size() >= 4 && !memory.allocationSpecs.empty()) {
        HostSpec host{words[2], number(words[3]), {}};
        readAttributes(words, 4, host.attributes);
        memory.allocationSpecs.back().hosts.push_back(host);
    } else if (kind == "container" && words.size() >= 5) {
        memory.containerSpecs.push_back(ContainerSpec{words[2], number(words[3]), words[4]});
    } else if (kind == "reclaim" && words.size() >= 3) {
        memory.reclaimSpecs.push_back(ReclaimSpec{words[2], {}});
    } else if (kind == "reclaimhost" && words.size() >= 4 && !memory.reclaimSpecs.empty()) {
        memory.reclaimSpecs.back().hosts.push_back(HostSpec{words[2], number(words[3]), {}});
    }
}

void makeRecords(ReplyMemory& m) {
    const size_t n = m.allocationSpecs.size();
    m.allocations.resize(n);
    m.allocationHosts.resize(n);
    m.attributeLists.resize(n);
    m.attributes.resize(n);
    for (size_t a = 0; a < n; ++a) {
        AllocationSpec& spec = m.allocationSpecs[a];
        const size_t hosts = spec.hosts.size();
        m.allocationHosts[a].resize(hosts);
        m.attributeLists[a].resize(hosts);
        m.attributes[a].resize(hosts);
        for (size_t h = 0; h < hosts; ++h) {
            HostSpec& host = spec.hosts[h];
            m.allocationHosts[a][h] = rud_host_slots{cText(host.name), host.slots};
            std::vector<rud_attribute>& list = m.attributes[a][h];
            list.resize(host.attributes.size());
            for (size_t i = 0; i < list.size(); ++i)
                setAttribute(list[i], cText(host.attributes[i].first), host.attributes[i].second, false);
            m.attributeLists[a][h] = rud_host_attributes{static_cast<int32_t>(list.size()), list.data()};
        }
        m.allocations[a] = rud_allocreply{cText(spec.allocId), cText(spec.consumer), static_cast<int32_t>(hosts),
                                          m.allocationHosts[a].data(), m.attributeLists[a].data()};
    }
    for (ContainerSpec& spec : m.containerSpecs)
        m.containers.push_back(rud_container_info{cText(spec.id), spec.state, cText(spec.host)});
    m.reclaimHosts.resize(m.reclaimSpecs.size());
    for (size_t r = 0; r < m.reclaimSpecs.size(); ++r) {
        ReclaimSpec& spec = m.reclaimSpecs[r];
        for (HostSpec& host : spec.hosts) m.reclaimHosts[r].push_back(rud_host_slots{cText(host.name), host.slots});
        m.reclaims.push_back(rud_reclaim_reply{cText(spec.allocId), static_cast<int32_t>(spec.hosts.size()),
                                               m.reclaimHosts[r].data()});
    }
}

// "<host>:<slots>[:<attribute>=<value>]..."
HostSpec readHostWord(const std::string& word) {
    Tokens parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = word.find(':', start);
        parts.push_back(word.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    HostSpec host{parts[0], parts.size() > 1 ? number(parts[1]) : 0, {}};
    readAttributes(parts, 2, host.attributes);
    return host;
}

rud_host_slots* copyHosts(const std::vector<HostSpec>& hosts) {
    rud_host_slots* copy = static_cast<rud_host_slots*>(std::calloc(hosts.size() + 1, sizeof(rud_host_slots)));
    for (size_t h = 0; h < hosts.size(); ++h) copy[h] = rud_host_slots{copyText(hosts[h].name), hosts[h].slots};
    return copy;
}

// addResource <allocId> <consumer> <host word>...
rud_allocreply* newAllocReply(const Tokens& args) {
    rud_allocreply* reply = static_cast<rud_allocreply*>(std::calloc(1, sizeof(rud_allocreply)));
    reply->allocId = copyText(args.size() > 0 ? args[0] : "-");
    reply->consumer = copyText(args.size() > 1 ? args[1] : "-");
    std::vector<HostSpec> hosts;
    for (size_t i = 2; i < args.size(); ++i) hosts.push_back(readHostWord(args[i]));
    reply->nhosts = static_cast<int32_t>(hosts.size());
    reply->hosts = copyHosts(hosts);
    reply->attributes = static_cast<rud_host_attributes*>(std::calloc(hosts.size() + 1, sizeof(rud_host_attributes)));
    for (size_t h = 0; h < hosts.size(); ++h) {
        const Attributes& given = hosts[h].attributes;
        rud_attribute* list = static_cast<rud_attribute*>(std::calloc(given.size() + 1, sizeof(rud_attribute)));
        for (size_t i = 0; i < given.size(); ++i) setAttribute(list[i], strdup(given[i].first.c_str()), given[i].second, true);
        reply->attributes[h] = rud_host_attributes{static_cast<int32_t>(given.size()), list};
    }
    return reply;
}

// reclaimForce <timeout> <allocId> <consumer> <host word>... [| <allocId> <consumer> <host word>...]...
rud_allocreclaim* newAllocReclaim(const Tokens& args) {
    std::vector<Tokens> entries(1);
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "|")
            entries.emplace_back();
        else
            entries.back().push_back(args[i]);
    }
    rud_allocreclaim* reclaim = static_cast<rud_allocreclaim*>(std::calloc(1, sizeof(rud_allocreclaim)));
    reclaim->timeout = args.empty() ? 0 : number(args[0]);
    reclaim->nentries = static_cast<int32_t>(entries.size());
    reclaim->entries = static_cast<rud_reclaim_entry*>(std::calloc(entries.size(), sizeof(rud_reclaim_entry)));
    for (size_t e = 0; e < entries.size(); ++e) {
        const Tokens& words = entries[e];
        rud_reclaim_entry& entry = reclaim->entries[e];
        entry.allocId = copyText(words.size() > 0 ? words[0] : "-");
        entry.consumer = copyText(words.size() > 1 ? words[1] : "-");
        std::vector<HostSpec> hosts;
        for (size_t i = 2; i < words.size(); ++i) hosts.push_back(readHostWord(words[i]));
        entry.nhosts = static_cast<int32_t>(hosts.size());
        entry.hosts = copyHosts(hosts);
    }
    return reclaim;
}

const std::string& arg(const Tokens& args, size_t i) {
    static const std::string none = "-";
    return i < args.size() ? args[i] : none;
}

// containerStateChg <containerId> <state> <allocId> <clientName> <exitStatus> <exitReason>
rud_containerstatechg_t* newContainerChange(const Tokens& args) {
    rud_containerstatechg_t* change = static_cast<rud_containerstatechg_t*>(std::calloc(1, sizeof *change));
    *change = {copyText(arg(args, 0)), number(arg(args, 1)), copyText(arg(args, 2)), copyText(arg(args, 3)),
               number(arg(args, 4)), number(arg(args, 5))};
    return change;
}

// hostStateChange <host> <state> <allocId> <clientName> <consumer> <slots>
rud_hoststatechange_t* newHostChange(const Tokens& args) {
    rud_hoststatechange_t* change = static_cast<rud_hoststatechange_t*>(std::calloc(1, sizeof *change));
    *change = {copyText(arg(args, 0)), number(arg(args, 1)), copyText(arg(args, 2)), copyText(arg(args, 3)),
               copyText(arg(args, 4)), number(arg(args, 5))};
    return change;
}

bool isNull(const Tokens& args) { return args.size() == 1 && args[0] == "null"; }

}  // namespace

std::shared_ptr<void> fillReplies(const Script& script, const std::string& client, rud_allocreply_list* allocations,
                                  rud_container_reply* containers, rud_reclaim_reply_list* reclaims) {
    auto memory = std::make_shared<ReplyMemory>();
    for (const Tokens& words : script.replies)
        if (words[0] == client) readReplyLine(words, *memory);
    makeRecords(*memory);
    if (allocations)
        *allocations = rud_allocreply_list{static_cast<int32_t>(memory->allocations.size()),
                                           memory->allocations.empty() ? nullptr : memory->allocations.data()};
    if (containers && !memory->containers.empty())
        *containers = rud_container_reply{static_cast<int32_t>(memory->containers.size()), memory->containers.data()};
    if (reclaims)
        *reclaims = rud_reclaim_reply_list{static_cast<int32_t>(memory->reclaims.size()),
                                           memory->reclaims.empty() ? nullptr : memory->reclaims.data(), 0};
    return memory;
}

bool callCallback(const rud_callbacks& callbacks, const std::string& client, const Tokens& words, int& result) {
    if (words.empty()) return false;
    const std::string& name = words[0];
    const Tokens args(words.begin() + 1, words.end());
    if (name == "addResource" && callbacks.addResource) {
        rud_allocreply* reply = isNull(args) ? nullptr : newAllocReply(args);
        result = callbacks.addResource(reply);
        rud_free_allocreply(reply);
    } else if (name == "reclaimForce" && callbacks.reclaim) {
        rud_allocreclaim* reclaim = isNull(args) ? nullptr : newAllocReclaim(args);
        result = callbacks.reclaim(reclaim);
        rud_free_allocreclaim(reclaim);
    } else if (name == "containerStateChg" && callbacks.containerStateChange) {
        rud_containerstatechg_t* change = isNull(args) ? nullptr : newContainerChange(args);
        result = callbacks.containerStateChange(change);
        rud_free_containerstatechg(change);
    } else if (name == "hostStateChange" && callbacks.hostStateChange) {
        rud_hoststatechange_t* change = isNull(args) ? nullptr : newHostChange(args);
        result = callbacks.hostStateChange(change);
        rud_free_hoststatechange(change);
    } else if ((name == "connectionLost" && callbacks.connectionLost) ||
               (name == "connectionOk" && callbacks.connectionOk)) {
        char* clientName = copyText(args.empty() ? client : args[0]);
        result = name == "connectionLost" ? callbacks.connectionLost(clientName) : callbacks.connectionOk(clientName);
        std::free(clientName);
    } else if (name == "connectionFailed" && callbacks.connectionFailed) {
        char* clientName = copyText(args.size() > 1 ? args[1] : client);
        result = callbacks.connectionFailed(clientName, args.empty() ? 0 : number(args[0]));
        std::free(clientName);
    } else {
        return false;
    }
    return true;
}

}  // namespace fakerud
