// The exported functions of the fake orchestration library. Each API call
// writes one trace line and answers as the script says (README.md); without
// a script line it succeeds. Secrets are never traced: for a password or a
// credential the trace says only whether one was passed.
#include "testing/fakerud/FakeRecords.h"
#include "testing/fakerud/FakeState.h"
#include "solo/librud/rud.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using fakerud::Call;
using fakerud::State;

namespace {

const char* const credentialVariable = "ANK_SERVICE_CREDENTIAL=";

char* copyText(const std::string& text) { return strdup(text.c_str()); }

void freeText(char*& text) {
    std::free(text);
    text = nullptr;
}

long long handleId(const rud_handle* handle) { return handle ? handle->id : 0; }

const char* given(const void* secret) { return secret ? "passed" : "none"; }

// The environment entry as traced: the service credential's value left out.
std::string shownEntry(const char* entry) {
    if (!entry) return "(null)";
    if (std::strncmp(entry, credentialVariable, std::strlen(credentialVariable)) != 0) return entry;
    return std::string(credentialVariable) + (entry[std::strlen(credentialVariable)] ? "(given)" : "(empty)");
}

// A call on a handle: traces the handle; an unscripted call on a null handle fails with error number 1.
int simpleCall(const char* function, rud_handle* handle) {
    Call call(function);
    call.trace().number("handle", handleId(handle));
    if (!call.scripted() && !handle) return call.finish(-1, 1);
    return call.finish();
}

// The text an answer hands out: the scripted one, else the given default (null for none).
char* answerText(const Call& call, const char* fallback) {
    if (call.answer().hasText) return copyText(call.answer().text);
    if (call.scripted() || !fallback) return nullptr;
    return copyText(fallback);
}

void traceRegistration(Call& call, rud_handle* handle, const rud_registration* registration) {
    call.trace().number("handle", handleId(handle));
    if (!registration) return;
    call.trace()
        .text("name", registration->name)
        .text("description", registration->description)
        .field("callbacks", registration->callbacks ? "yes" : "no")
        .number("options", registration->flags)
        .number("value", registration->value);
}

int registerClient(Call& call, rud_handle* handle, rud_registration* registration, rud_allocreply_list* allocations,
                   rud_container_reply* containers, rud_reclaim_reply_list* reclaims) {
    traceRegistration(call, handle, registration);
    const bool complete = handle && registration && registration->name;
    if (!call.scripted() && !complete) return call.finish(-1, 1);
    if (call.answer().result != 0 || !complete) return call.finish();
    State::instance().registerClient(handle, *registration);
    State::instance().keep(fakerud::fillReplies(fakerud::readScript(fakerud::scriptPath()), registration->name,
                                                allocations, containers, reclaims));
    return call.finish();
}

}  // namespace

extern "C" {

int32_t* __rud_errno_location(void) { return fakerud::errorLocation(); }

// "fake rud error <n>": also how a test tells the fake from librud.so.
const char* rud_strerror(int32_t error) {
    static std::string texts[100];
    static bool filled = [] {
        for (int i = 0; i < 100; ++i) texts[i] = "fake rud error " + std::to_string(i);
        return true;
    }();
    (void)filled;
    return error >= 0 && error < 100 ? texts[error].c_str() : "Unknown RUD error";
}

const char* hostsbit2str(int32_t) { return "None"; }
const char* rud_strexitreason(int32_t) { return "none"; }

void* rud_malloc(size_t size) { return std::malloc(size); }

void rud_free_string(char** text) {
    if (text) freeText(*text);
}

void rud_free_containerId(char* containerId) { std::free(containerId); }
void rud_free_uname(rud_unameinfo*) {}

void rud_clear_clientinfo(rud_clientinfo* info) {
    if (!info) return;
    freeText(info->name);
    freeText(info->info);
    freeText(info->description);
}

void rud_free_clientinfo_array(rud_clientinfo** infos, int32_t count) {
    if (!infos) return;
    for (int32_t i = 0; i < count; ++i) rud_clear_clientinfo(infos[i]);
    std::free(infos);
}

rud_containerSpec* rud_create_containerSpec(void) {
    Call call("rud_create_containerSpec");
    if (call.answer().result != 0) {
        call.finish();
        return nullptr;
    }
    rud_containerSpec* spec = static_cast<rud_containerSpec*>(std::calloc(1, sizeof(rud_containerSpec)));
    for (int32_t& limit : spec->limits) limit = -1;
    call.finish();
    return spec;
}

// The trace shows which words still held something: a caller that lent its
// own texts clears them before it frees the specification.
void rud_free_containerSpec(rud_containerSpec* spec) {
    Call call("rud_free_containerSpec");
    if (spec) {
        call.trace()
            .text("command", spec->command)
            .text("user", spec->user)
            .text("workDir", spec->workDir)
            .number("nenv", spec->nenv)
            .field("env", spec->env ? "set" : "(null)");
        std::free(spec->command);
        std::free(spec->user);
        std::free(spec->workDir);
        if (spec->env) {
            for (int32_t i = 0; i < spec->nenv; ++i) std::free(spec->env[i]);
            std::free(spec->env);
        }
        std::free(spec);
    }
    call.finish(0, 0);
}

void rud_clear_hosttypes(rud_hosttypes* types) {
    if (!types) return;
    for (int32_t i = 0; types->types && i < types->count; ++i) std::free(types->types[i]);
    std::free(types->types);
    types->types = nullptr;
    types->count = 0;
}

void rud_free_hostinfo(rud_hostinfo* hosts, int32_t count, char** names) {
    if (names) {
        for (int32_t i = 0; names[i]; ++i) std::free(names[i]);
        std::free(names);
    }
    if (!hosts) return;
    for (int32_t i = 0; i < count; ++i) std::free(hosts[i].host);
    std::free(hosts);
}

void rud_free_allocreply(rud_allocreply* reply) {
    if (!reply) return;
    std::free(reply->allocId);
    std::free(reply->consumer);
    for (int32_t h = 0; h < reply->nhosts; ++h) {
        if (reply->hosts) std::free(reply->hosts[h].host);
        if (!reply->attributes) continue;
        rud_host_attributes& list = reply->attributes[h];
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
        std::free(entry.allocId);
        std::free(entry.consumer);
        for (int32_t h = 0; entry.hosts && h < entry.nhosts; ++h) std::free(entry.hosts[h].host);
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

char* rud_getconfparam(const char* name, int) {
    Call call("rud_getconfparam");
    call.trace().text("name", name);
    // Unscripted, it answers the environment as librud does, so a program
    // under test finds its event plug-in, its security plug-in (librud's
    // default when unset) and other settings.
    const char* fallback = name ? std::getenv(name) : nullptr;
    if (!fallback && name && std::strcmp(name, "ANK_SEC_PLUGIN") == 0) fallback = "sec_kelo_default";
    char* value = answerText(call, fallback);
    call.finish();
    return value;
}

int rud_logon(rud_handle* handle, const char* user, const char* password, char** credential) {
    Call call("rud_logon");
    call.trace()
        .number("handle", handleId(handle))
        .text("user", user)
        .field("password", given(password))
        .field("credential", given(credential ? *credential : nullptr));
    if (call.answer().result == 0 && call.answer().hasText && credential) {
        std::free(*credential);
        *credential = copyText(call.answer().text);
    }
    return call.finish();
}

int rud_logoff(rud_handle* handle) { return simpleCall("rud_logoff", handle); }

int rud_refreshcredential(rud_handle* handle, char** credential) {
    Call call("rud_refreshcredential");
    call.trace().number("handle", handleId(handle));
    if (call.answer().result == 0 && call.answer().hasText && credential) *credential = copyText(call.answer().text);
    return call.finish();
}

int rud_getlogonuser(rud_handle* handle, char** user) {
    Call call("rud_getlogonuser");
    call.trace().number("handle", handleId(handle));
    if (user) *user = answerText(call, nullptr);
    return call.finish();
}

// Unscripted, the roles of the user's "roles" line (none without one), their count the result.
int rud_getroles4user(rud_handle* handle, const char* user, rud_role** roles) {
    Call call("rud_getroles4user");
    call.trace().number("handle", handleId(handle)).text("user", user);
    if (roles) *roles = nullptr;
    if (call.scripted()) return call.finish();
    if (!handle) return call.finish(-1, 1);
    const fakerud::Script script = fakerud::readScript(fakerud::scriptPath());
    auto found = script.roles.find(user ? user : "");
    if (found == script.roles.end() || found->second.empty()) return call.finish(0, 0);
    const std::vector<std::pair<int32_t, std::string>>& lines = found->second;
    if (roles) {
        rud_role* array = static_cast<rud_role*>(std::calloc(lines.size(), sizeof(rud_role)));
        for (size_t i = 0; i < lines.size(); ++i) {
            array[i].level = lines[i].first;
            array[i].name = copyText(lines[i].second);
        }
        *roles = array;
    }
    return call.finish(static_cast<int>(lines.size()), 0);
}

void rud_free_role_array(rud_role* roles, int32_t count) {
    Call call("rud_free_role_array");
    call.trace().field("roles", roles ? "set" : "(null)").number("count", count);
    for (int32_t i = 0; roles && i < count; ++i) std::free(roles[i].name);
    std::free(roles);
    call.finish(0, 0);
}

int rud_verifyconsumerpath(rud_handle* handle, const char* consumerPath, const char* resourceGroup) {
    Call call("rud_verifyconsumerpath");
    call.trace().number("handle", handleId(handle)).text("consumerPath", consumerPath).text("resourceGroup", resourceGroup);
    return call.finish();
}

int rud_verifyresreq(rud_handle* handle, const char* requirement) {
    Call call("rud_verifyresreq");
    call.trace().number("handle", handleId(handle)).text("requirement", requirement);
    return call.finish();
}

int rud_mutex_create(void** mutex) {
    if (mutex) *mutex = nullptr;
    return 0;
}
int rud_mutex_lock(void*) { return 0; }
int rud_mutex_unlock(void*) { return 0; }

int rud_get_avail_resources_for_consumer(rud_handle* handle, const char*, void**) {
    return simpleCall("rud_get_avail_resources_for_consumer", handle);
}
int rud_getconsumertree(rud_handle* handle, const char*, void**) { return simpleCall("rud_getconsumertree", handle); }
int rud_getconsumerhosts(rud_handle* handle, const char*, void**) { return simpleCall("rud_getconsumerhosts", handle); }
// Unscripted, one record per asked group that has a "hostgroup" line, in the asked order; as
// the library's, the array and its texts are the caller's to free with free().
int rud_gethostgroupinfo(rud_handle* handle, char** groups, void** infos) {
    Call call("rud_gethostgroupinfo");
    call.trace().number("handle", handleId(handle));
    for (int32_t i = 0; groups && groups[i]; ++i) call.trace().text("group", groups[i]);
    if (call.scripted()) return call.finish();
    if (!handle) return call.finish(-1, 1);
    const fakerud::Script script = fakerud::readScript(fakerud::scriptPath());
    std::vector<std::pair<std::string, std::string>> found;
    for (int32_t i = 0; groups && groups[i]; ++i) {
        auto group = script.hostGroups.find(groups[i]);
        if (group != script.hostGroups.end()) found.push_back(*group);
    }
    if (found.empty() || !infos) return call.finish(static_cast<int>(found.size()), 0);
    rud_hostgroupinfo* records = static_cast<rud_hostgroupinfo*>(std::calloc(found.size(), sizeof(rud_hostgroupinfo)));
    if (!records) return call.finish(-1, 1);
    for (size_t i = 0; i < found.size(); ++i) {
        records[i].name = strdup(found[i].first.c_str());
        records[i].hosts = strdup(found[i].second.c_str());
    }
    *infos = records;
    return call.finish(static_cast<int>(found.size()), 0);
}
int rud_getconsumerallocinfo(rud_handle* handle, const char*, void**) {
    return simpleCall("rud_getconsumerallocinfo", handle);
}

rud_unameinfo* rud_uname(rud_handle*) { return nullptr; }

rud_handle* rud_open(int*) {
    Call call("rud_open");
    rud_handle* handle = call.answer().result == 0 ? State::instance().openHandle() : nullptr;
    call.trace().number("handle", handleId(handle));
    call.finish();
    return handle;
}

rud_handle* rud_openbyname(const char*, int) { return rud_open(nullptr); }

void rud_close(rud_handle* handle) {
    Call call("rud_close");
    call.trace().number("handle", handleId(handle));
    State::instance().closeHandle(handle);
    call.finish(0, 0);
}

int rud_register(rud_handle* handle, rud_registration* registration, int32_t* out, void*) {
    Call call("rud_register");
    if (out) *out = 0;
    return registerClient(call, handle, registration, nullptr, nullptr, nullptr);
}

int rud_register2(rud_handle* handle, rud_registration* registration, rud_allocreply_list* allocations,
                  rud_container_reply* containers, rud_reclaim_reply_list* reclaims) {
    Call call("rud_register2");
    return registerClient(call, handle, registration, allocations, containers, reclaims);
}

int rud_unregister(rud_handle* handle) {
    Call call("rud_unregister");
    call.trace().number("handle", handleId(handle));
    if (!call.scripted() && !handle) return call.finish(-1, 1);
    if (call.answer().result == 0) State::instance().unregisterClient(handle);
    return call.finish();
}

// Unscripted, nothing is located; a scripted text is the "host:port" found,
// a scripted name the record's name ("-" leaves either out). Lines of
// "rud_locate:<service>" answer that service before the plain ones.
int rud_locate(rud_handle* handle, const char* service, rud_clientinfo** info) {
    Call call("rud_locate", std::string("rud_locate:") + (service ? service : ""));
    call.trace().number("handle", handleId(handle)).text("service", service);
    if (!call.scripted()) return call.finish(-1, 1);
    if (call.answer().hasText && info) {
        const std::string name = call.answer().hasName ? call.answer().name : (service ? service : "");
        rud_clientinfo* record = static_cast<rud_clientinfo*>(std::calloc(1, sizeof(rud_clientinfo)));
        record->name = name == "-" ? nullptr : copyText(name);
        record->description = call.answer().text == "-" ? nullptr : copyText(call.answer().text);
        *info = record;
    }
    return call.finish();
}

int rud_alloc(rud_handle* handle, rud_alloc_request* request, char** allocId) {
    Call call("rud_alloc");
    call.trace().number("handle", handleId(handle));
    if (request)
        call.trace()
            .text("client", request->client)
            .text("consumer", request->consumer)
            .text("resourceGroup", request->resourceGroup)
            .text("requirement", request->requirement)
            .number("minimum", request->minimum)
            .number("maximum", request->maximum)
            .number("reserved1", request->reserved1)
            .number("option", request->option)
            .number("reserved2", request->reserved2);
    if (call.answer().result == 0 && allocId) {
        const std::string fallback = "alloc" + std::to_string(State::instance().nextNumber());
        *allocId = answerText(call, fallback.c_str());
    }
    return call.finish();
}

int rud_realloc(rud_handle* handle, rud_realloc_request* request) {
    Call call("rud_realloc");
    call.trace().number("handle", handleId(handle));
    if (request)
        call.trace()
            .text("allocId", request->allocId)
            .number("reserved1", request->reserved1)
            .number("maximum", request->maximum)
            .number("reserved2", request->reserved2);
    return call.finish();
}

int rud_allocfree(rud_handle* handle, char** allocId) {
    Call call("rud_allocfree");
    call.trace().number("handle", handleId(handle)).text("allocId", allocId ? *allocId : nullptr);
    return call.finish();
}

int rud_release(rud_handle* handle, rud_release_request* request) {
    Call call("rud_release");
    call.trace().number("handle", handleId(handle));
    if (request) {
        call.trace().text("allocId", request->allocId).number("nhosts", request->nhosts);
        for (int32_t i = 0; request->hosts && i < request->nhosts; ++i)
            call.trace().field("host", std::string(request->hosts[i].host ? request->hosts[i].host : "(null)") + ":" +
                                           std::to_string(request->hosts[i].slots));
        call.trace().number("mode", request->mode);
    }
    return call.finish();
}

int rud_startcontainer(rud_handle* handle, rud_container_request* request, char** containerId) {
    Call call("rud_startcontainer");
    call.trace().number("handle", handleId(handle));
    if (request) {
        call.trace()
            .text("allocId", request->allocId)
            .text("host", request->host)
            .text("containerName", request->containerName)
            .number("reserved", request->reserved);
        if (const rud_containerSpec* spec = request->spec) {
            call.trace()
                .text("command", spec->command)
                .text("user", spec->user)
                .number("word", spec->word)
                .text("workDir", spec->workDir)
                .number("nenv", spec->nenv);
            for (int32_t i = 0; spec->env && i < spec->nenv; ++i) call.trace().field("env", shownEntry(spec->env[i]));
            std::string limits;
            for (int32_t limit : spec->limits) limits += (limits.empty() ? "" : ",") + std::to_string(limit);
            call.trace().field("limits", limits);
        }
    }
    if (call.answer().result == 0 && containerId) {
        const std::string fallback = "container" + std::to_string(State::instance().nextNumber());
        *containerId = answerText(call, fallback.c_str());
    }
    return call.finish();
}

int rud_signalcontainer(rud_handle* handle, rud_signal_request* request) {
    Call call("rud_signalcontainer");
    call.trace().number("handle", handleId(handle));
    if (request)
        call.trace()
            .text("containerId", request->containerId)
            .number("signal", request->signal)
            .number("reserved", request->reserved);
    return call.finish();
}

int rud_containerstate(rud_handle* handle, const char* containerId, int32_t* ended, int32_t* exitStatus) {
    Call call("rud_containerstate");
    call.trace().number("handle", handleId(handle)).text("containerId", containerId);
    // A fake container runs until a test ends it.
    if (ended) *ended = 0;
    if (exitStatus) *exitStatus = 0;
    return call.finish();
}

int rud_getDefinedHostType(rud_handle* handle, rud_hosttypes*) { return simpleCall("rud_getDefinedHostType", handle); }

int rud_getHostInfo(rud_handle* handle, rud_hostinfo_request*, rud_hostinfo**, char***) {
    return simpleCall("rud_getHostInfo", handle);
}

}  // extern "C"
