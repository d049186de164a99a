// The create, clear and free functions of the records that cross the API.
#include "solo/librud/rud.h"

#include <cstdlib>

namespace {

void freeText(char*& text) {
    std::free(text);
    text = nullptr;
}

}  // namespace

extern "C" {

void rud_clear_clientinfo(rud_clientinfo* info) {
    if (!info) return;
    freeText(info->info);
    freeText(info->description);
    freeText(info->name);
}

void rud_free_clientinfo_array(rud_clientinfo** infos, int32_t count) {
    if (!infos) return;
    for (int32_t i = 0; i < count; ++i) rud_clear_clientinfo(infos[i]);
    std::free(infos);
}

rud_containerSpec* rud_create_containerSpec(void) {
    rud_containerSpec* spec = static_cast<rud_containerSpec*>(std::calloc(1, sizeof(rud_containerSpec)));
    if (!spec) return nullptr;
    for (int32_t& limit : spec->limits) limit = -1;
    return spec;
}

void rud_free_containerSpec(rud_containerSpec* spec) {
    if (!spec) return;
    std::free(spec->command);
    std::free(spec->user);
    std::free(spec->workDir);
    if (spec->env) {
        for (int32_t i = 0; i < spec->nenv; ++i) std::free(spec->env[i]);
        std::free(spec->env);
    }
    std::free(spec);
}

void rud_clear_hosttypes(rud_hosttypes* types) {
    if (!types) return;
    if (types->types) {
        for (int32_t i = 0; i < types->count; ++i) std::free(types->types[i]);
        std::free(types->types);
        types->types = nullptr;
    }
    types->count = 0;
}

void rud_free_hostinfo(rud_hostinfo* hosts, int32_t count, char** names) {
    int32_t nnames = 0;
    if (names) {
        while (names[nnames]) std::free(names[nnames++]);
        std::free(names);
    }
    if (!hosts) return;
    for (int32_t i = 0; i < count; ++i) {
        std::free(hosts[i].host);
        if (!hosts[i].values) continue;
        for (int32_t v = 0; v < nnames; ++v)
            if (hosts[i].values[v].type == RUD_TYPE_STRING) std::free(hosts[i].values[v].value.s);
        std::free(hosts[i].values);
    }
    std::free(hosts);
}

void rud_free_allocreply(rud_allocreply* reply) {
    if (!reply) return;
    std::free(reply->allocId);
    std::free(reply->consumer);
    for (int32_t i = 0; i < reply->nhosts; ++i) {
        if (reply->hosts) {
            freeText(reply->hosts[i].host);
            reply->hosts[i].slots = 0;
        }
        if (!reply->attributes) continue;
        rud_host_attributes& list = reply->attributes[i];
        for (int32_t a = 0; list.attributes && a < list.nattributes; ++a) {
            std::free(list.attributes[a].name);
            if (list.attributes[a].type == RUD_TYPE_STRING) std::free(list.attributes[a].value.s);
        }
        std::free(list.attributes);
    }
    std::free(reply->hosts);
    std::free(reply->attributes);
    std::free(reply);
}

void rud_free_allocreclaim(rud_allocreclaim* reclaim) {
    if (!reclaim) return;
    for (int32_t e = 0; reclaim->entries && e < reclaim->nentries; ++e) {
        rud_reclaim_entry& entry = reclaim->entries[e];
        freeText(entry.allocId);
        freeText(entry.consumer);
        for (int32_t h = 0; entry.hosts && h < entry.nhosts; ++h) {
            freeText(entry.hosts[h].host);
            entry.hosts[h].slots = 0;
        }
        std::free(entry.hosts);
    }
    std::free(reclaim->entries);
    std::free(reclaim);
}

void rud_free_containerstatechg(rud_containerstatechg_t* change) {
    if (!change) return;
    std::free(change->containerId);
    std::free(change->allocId);
    std::free(change->clientName);
    std::free(change);
}

void rud_free_hoststatechange(rud_hoststatechange_t* change) {
    if (!change) return;
    std::free(change->host);
    std::free(change->allocId);
    std::free(change->clientName);
    std::free(change->consumer);
    std::free(change);
}

void rud_clear_message(rud_message* message) {
    if (!message) return;
    switch (message->type) {
        case 1: rud_free_allocreply(static_cast<rud_allocreply*>(message->record)); break;
        case 2: rud_free_allocreclaim(static_cast<rud_allocreclaim*>(message->record)); break;
        case 3: rud_free_containerstatechg(static_cast<rud_containerstatechg_t*>(message->record)); break;
        case 4: rud_free_hoststatechange(static_cast<rud_hoststatechange_t*>(message->record)); break;
        default: break;
    }
    message->type = 0;
    message->record = nullptr;
}

void rud_free_message(rud_message* message) {
    rud_clear_message(message);
    std::free(message);
}

void rud_clear_controlhostreq(rud_controlhostreq* request) {
    if (!request) return;
    freeText(request->host);
    freeText(request->reason);
}

}  // extern "C"
