// The call layer's container start and the slots made from a grant.
#include "resource/OrkCallRUDAPI.h"

#include "resource/ResourceErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "resource/XrmResource.h"

#include <ace/OS_NS_strings.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

const char* const LIBDIR_SUFFIX = ";${ANK_LIBDIR}";
const char* const PATH_ENTRY = "PATH=${ANK_LIBDIR}";

// The name is the text before the first "="; an entry without one is not PATH.
bool isPathEntry(const ACE_CString& entry) {
    const ACE_CString::size_type equals = entry.find('=');
    return equals != ACE_CString::npos && equals == 4 && ACE_OS::strncasecmp(entry.c_str(), "PATH", 4) == 0;
}

}  // namespace

int startContainer(rud_handle* handle, const ACE_CString& command, const std::vector<ACE_CString>& environment,
                   const ACE_CString& user, const ACE_CString& workDir, const Ref<IXrmRes>& resource) {
    rud_containerSpec* spec = rud_create_containerSpec();
    if (!spec) resmngr::raiseNoApiMemory(errno, VOR_LOCATION);

    std::vector<ACE_CString> entries;
    bool pathGiven = false;
    for (const ACE_CString& entry : environment) {
        const bool path = isPathEntry(entry);
        pathGiven = pathGiven || path;
        entries.push_back(path ? entry + LIBDIR_SUFFIX : entry);
    }
    if (!pathGiven) entries.push_back(PATH_ENTRY);
    std::vector<char*> env;
    for (const ACE_CString& entry : entries) env.push_back(const_cast<char*>(entry.c_str()));

    spec->command = const_cast<char*>(command.c_str());
    spec->user = const_cast<char*>(user.c_str());
    spec->workDir = const_cast<char*>(workDir.c_str());
    spec->nenv = static_cast<int32_t>(env.size());
    spec->env = env.data();
    spec->limits[24] = 6400;
    spec->limits[25] = 0;
    spec->limits[26] = 6400;
    spec->limits[27] = 0;

    const ACE_CString allocId = resource->getAllocationId();
    const ACE_CString host = resource->getName();
    rud_container_request request = {};
    request.allocId = const_cast<char*>(allocId.c_str());
    request.host = const_cast<char*>(host.c_str());
    request.containerName = const_cast<char*>("container_name");
    request.spec = spec;
    char* containerId = nullptr;
    const int result = rud_startcontainer(handle, &request, &containerId);
    // The caller reads the error number after this returns: what is freed
    // below must not change it.
    const int32_t error = *__rud_errno_location();
    if (result == 0 && containerId) resource->setContainerId(containerId);
    rud_free_containerId(containerId);
    // The words borrowed from the caller and this function are not the library's to free.
    spec->command = nullptr;
    spec->user = nullptr;
    spec->workDir = nullptr;
    spec->nenv = 0;
    spec->env = nullptr;
    rud_free_containerSpec(spec);
    *__rud_errno_location() = error;
    return result;
}

void readHostAttributes(const rud_host_attributes& attributes, ACE_CString& osType, float& cpuFactor) {
    for (int32_t a = 0; attributes.attributes && a < attributes.nattributes; ++a) {
        const rud_attribute& attribute = attributes.attributes[a];
        if (!attribute.name) continue;
        if (std::strcmp(attribute.name, "type") == 0 && attribute.type == RUD_TYPE_STRING)
            osType = attribute.value.s ? attribute.value.s : "";
        else if (std::strcmp(attribute.name, "cpuf") == 0 && attribute.type == RUD_TYPE_FLOAT)
            cpuFactor = attribute.value.f;
    }
}

Ref<IXrmRes>& createXrmResource(Ref<IXrmRes>& resource, int32_t hostIndex, const rud_allocreply* reply) {
    resource = nullptr;
    if (!reply || !reply->hosts || hostIndex < 0 || hostIndex >= reply->nhosts) return resource;
    const char* host = reply->hosts[hostIndex].host;
    ACE_CString osType;
    float cpuFactor = 0.0f;
    if (reply->attributes) readHostAttributes(reply->attributes[hostIndex], osType, cpuFactor);
    resource = new (std::nothrow) XrmResource(host ? host : "", cpuFactor, osType, reply->allocId ? reply->allocId : "",
                                              reply->consumer ? reply->consumer : "");
    return resource;
}
