// Upper bounds of the encoded sizes of the records.
#include "ank/install/hux/rud/rud_records.h"

#include <cstring>

extern "C" int rudSizeString_(const char* text) {
    if (!text) return 8;
    return static_cast<int>(((std::strlen(text) + 1) & ~static_cast<size_t>(3)) + 8);
}

extern "C" int rudSizeValue_(const rud_value_t* value) {
    switch (value->type) {
        case RUD_VALUE_INT64:
        case RUD_VALUE_UINT64:
        case RUD_VALUE_DOUBLE:
        case RUD_VALUE_LONG: return 4 + 8;
        case RUD_VALUE_STRING: return 4 + rudSizeString_(value->value.str);
        default: return 4 + 4;
    }
}

extern "C" int rudSizeAttr_(const rud_attr_t* attr) { return rudSizeString_(attr->name) + rudSizeValue_(&attr->value); }

extern "C" int rudSizeAttrList_(const rud_attrlist_t* list) {
    int size = 4;
    for (int32_t i = 0; list->attrs && i < list->count; ++i) size += 4 + rudSizeAttr_(&list->attrs[i]);
    return size;
}

extern "C" int rudSizeHostSlots_(const rud_hostslots_t* slots) { return rudSizeString_(slots->hostName) + 4; }

extern "C" int rudSizeRlimit_(const rud_rlimit_t* limit) {
    (void)limit;
    return 16 + 4;
}

extern "C" int rudSizeContainerSpec_(const rud_containerSpec_t* spec) {
    if (!spec) return 0;
    int size = rudSizeString_(spec->command) + rudSizeString_(spec->extraText) + 4 + rudSizeString_(spec->user) + 4 +
               rudSizeString_(spec->directory) + 4;
    for (int32_t i = 0; spec->env && i < spec->envCount; ++i) size += rudSizeString_(spec->env[i]);
    size += 4;
    for (const rud_rlimit_t& limit : spec->limits) size += rudSizeRlimit_(&limit);
    return size;
}

// ---- Records of registration, allocation and containers ----

extern "C" int rudSizeClientReg_(const rud_clientreg_t* reg) {
    return rudSizeString_(reg->name) + rudSizeString_(reg->description) + 4 + 4;
}

extern "C" int rudSizeAllocReq_(const rud_allocreq_t* req) {
    return rudSizeString_(req->clientName) + rudSizeString_(req->consumer) + rudSizeString_(req->resourceGroup) +
           rudSizeString_(req->resReq) + 4 * 4;
}

extern "C" int rudSizeStartReq_(const rud_startreq_t* req) {
    int size = rudSizeString_(req->allocId) + rudSizeString_(req->hostName) + rudSizeString_(req->containerName) +
               4 + rudSizeContainerSpec_(req->spec) + 4 + rudSizeString_(req->text) + 4 + 4;
    if (req->dataLength > 0) size += req->dataLength + 3;
    return size;
}

extern "C" int rudSizeSignalReq_(const rud_signalreq_t* req) { return rudSizeString_(req->containerId) + 4 + 4; }

extern "C" int rudSizeReleaseReq_(const rud_releasereq_t* req) {
    int size = rudSizeString_(req->allocId) + 4 + 4;
    for (int32_t i = 0; req->hosts && i < req->hostCount; ++i) size += 4 + rudSizeHostSlots_(&req->hosts[i]);
    return size;
}

extern "C" int rudSizeReclaimEntry_(const rud_reclaimentry_t* entry) {
    int size = rudSizeString_(entry->allocId) + rudSizeString_(entry->consumer) + 4 + 4;
    for (int32_t i = 0; entry->hosts && i < entry->hostCount; ++i) size += rudSizeHostSlots_(&entry->hosts[i]);
    return size;
}

extern "C" int rudSizeReclaimList_(const rud_reclaimlist_t* list) {
    int size = 4;
    for (int32_t i = 0; list->entries && i < list->count; ++i) size += rudSizeReclaimEntry_(&list->entries[i]) + 4;
    return size;
}

extern "C" int rudSizeProcInfo_(const rud_procinfo_t* info) {
    return 4 * 4 + 4 + 4 + (info->entries ? info->entryCount : 0) * (4 + 16) + 4 +
           (info->wordList ? info->wordCount : 0) * (4 + 4);
}

extern "C" int rudSizeContainerInfo_(const rud_containerinfo_t* info) {
    return rudSizeString_(info->containerId) + 4 + rudSizeString_(info->text1) + rudSizeString_(info->allocId) +
           rudSizeString_(info->text3) + 8 + 8 + rudSizeString_(info->text4) + 4 + rudSizeContainerSpec_(info->spec) +
           4 + 4 + rudSizeString_(info->text5) + 4 * 4 + 4 + 4 + 4 + rudSizeProcInfo_(&info->procInfo) + 4 +
           RUD_USAGE_COUNT * 8 + rudSizeString_(info->text6);
}
