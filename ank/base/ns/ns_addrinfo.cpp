// Address lists of the name service and the two system resolver calls.
#include "common/net/crv_net.h"
#include "ank/base/ns/ns_internal.h"
#include "ank/base/log/qrt_log.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// Builds, copies, prints and frees address lists in which each node, its address and its canonical
// name are separate heap blocks. ns_freeAddrList_ releases these three per node, which fits the
// lists made by dupAddrinfo and makeAiStructWithoutAddr; a list straight from getaddrinfo belongs
// to freeaddrinfo instead and has to be copied before it joins this scheme. The two resolver calls
// at the end pass on the system's error codes, and the reverse one has a second source for IPv4
// names.
extern "C" void ns_freeAddrList_(struct addrinfo* list) {
    while (list) {
        addrinfo* next = list->ai_next;
        std::free(list->ai_addr);
        std::free(list->ai_canonname);
        std::free(list);
        list = next;
    }
}

extern "C" struct addrinfo* dupAddrinfo(const struct addrinfo* list, int* error) {
    const char* me = "dupAddrinfo";
    if (error) *error = 0;
    addrinfo* head = nullptr;
    // tail is the link to fill next. A node is linked before its fields are filled, so after a
    // failure ns_freeAddrList_(head) also releases the half-made node, whose unset pointers calloc
    // left null.
    addrinfo** tail = &head;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        addrinfo* copy = static_cast<addrinfo*>(std::calloc(1, sizeof(addrinfo)));
        if (!copy) {
            nsLog_(LOG_ERR, "%s: %s() failed, %s.", me, "calloc", std::strerror(errno));
            ns_freeAddrList_(head);
            if (error) *error = 1;
            return nullptr;
        }
        *tail = copy;
        tail = &copy->ai_next;
        copy->ai_flags = a->ai_flags;
        copy->ai_family = a->ai_family;
        copy->ai_socktype = a->ai_socktype;
        copy->ai_protocol = a->ai_protocol;
        if (a->ai_addr && a->ai_addrlen > 0) {
            copy->ai_addr = static_cast<sockaddr*>(std::calloc(1, a->ai_addrlen));
            if (!copy->ai_addr) {
                nsLog_(LOG_ERR, "%s: %s() failed, %s.", me, "calloc", std::strerror(errno));
                ns_freeAddrList_(head);
                if (error) *error = 1;
                return nullptr;
            }
            std::memcpy(copy->ai_addr, a->ai_addr, a->ai_addrlen);
            // Set only together with the address, so a node without one keeps length 0.
            copy->ai_addrlen = a->ai_addrlen;
        }
        if (a->ai_canonname) {
            copy->ai_canonname = strdup(a->ai_canonname);
            if (!copy->ai_canonname) {
                nsLog_(LOG_ERR, "%s: strdup() failed, %s", me, std::strerror(errno));
                ns_freeAddrList_(head);
                if (error) *error = 1;
                return nullptr;
            }
        }
    }
    return head;
}

// The single node has a name but no address or family, the form putAiInNameCache uses as a
// placeholder. A null name becomes an empty string, so a returned node has its ai_canonname set; a
// null result means that memory ran out.
extern "C" struct addrinfo* makeAiStructWithoutAddr(const char* name) {
    const char* me = "makeAiStructWithoutAddr";
    addrinfo* entry = static_cast<addrinfo*>(std::calloc(1, sizeof(addrinfo)));
    if (!entry) {
        nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "calloc", std::strerror(errno));
        return nullptr;
    }
    entry->ai_canonname = strdup(name ? name : "");
    if (!entry->ai_canonname) {
        nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "strdup", std::strerror(errno));
        std::free(entry);
        return nullptr;
    }
    return entry;
}

extern "C" void dumpAddrinfo(const struct addrinfo* list, const char* owner, int level, const char* title) {
    if (!owner) owner = "dumpAddrinfo";
    if (title) nsLog_(level, "%s: %s", owner, title);
    if (!list) {
        nsLog_(level, "%s: struct addrinfo pointer is NULL", owner);
        return;
    }
    for (const addrinfo* a = list; a; a = a->ai_next) {
        char text[INET6_ADDRSTRLEN] = "";
        // A missing text is printed as an empty string below, because %s needs a valid pointer.
        const char* shown = a->ai_addr ? crv_sockaddrToString(a->ai_addr, text, sizeof(text)) : nullptr;
        nsLog_(level,
               "%s: ai_flags=<%d> ai_family=<%d> ai_socktype=<%d> ai_protocol=<%d> ai_addrlen=<%d> ai_addr=<%s> "
               "ai_canonname=<%s>",
               owner, a->ai_flags, a->ai_family, a->ai_socktype, a->ai_protocol, static_cast<int>(a->ai_addrlen),
               shown ? shown : "", a->ai_canonname ? a->ai_canonname : "");
    }
}

extern "C" int ns_getaddrinfo_(const char* name, int port, int flags, int family, int socktype,
                               struct addrinfo** list) {
    // crv_getaddrinfo asks for IPv4 only while IPv6 support is off.
    return crv_getaddrinfo(name, port, flags, family, socktype, list);
}

extern "C" int nb_getnameinfo(const struct sockaddr* address, socklen_t length, char* host, size_t hostSize,
                              char* service, size_t serviceSize, int flags) {
    int rc = getnameinfo(address, length, host, hostSize, service, serviceSize, flags);
    if (rc == 0) return 0;
    // The "no data" answer of this platform's getnameinfo.
    bool noName = rc == EAI_NONAME
#ifdef EAI_NODATA
                  || rc == EAI_NODATA
#endif
        ;
    int hostError = 0;
    // An IPv4-mapped IPv6 address does not enter this branch as it stands; getNi converts it to
    // plain IPv4 and calls again.
    if (noName && address && address->sa_family == AF_INET) {
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(address);
        hostent entry;
        hostent* found = nullptr;
        // gethostbyaddr_r puts the strings that entry points to in this buffer, so the name must
        // be copied to host before the buffer is released.
        std::vector<char> buffer(8192);
        if (gethostbyaddr_r(&in->sin_addr, sizeof(in->sin_addr), AF_INET, &entry, buffer.data(), buffer.size(),
                            &found, &hostError) == 0 &&
            found && found->h_name && host && hostSize > 0) {
            // strncpy adds no terminator when the name fills the space, so the next line sets it.
            std::strncpy(host, found->h_name, hostSize - 1);
            host[hostSize - 1] = '\0';
            return 0;
        }
    }
    if (nsTrace_()) {
        char text[INET6_ADDRSTRLEN];
        const char* shown = address ? crv_sockaddrToString(address, text, sizeof(text)) : nullptr;
        nsLog_(LOG_DEBUG, "%s: gethostbyaddr() failed for <%s>, <errorcode =%d>", "nb_getnameinfo()",
               shown ? shown : "<unknown>", hostError);
    }
    // The caller gets getnameinfo's code; hostError uses another numbering and appears only in the
    // log, as 0 when the second query was not made.
    return rc;
}
