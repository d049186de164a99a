#include "servers/lum/admin/AnswerSoapVersion.h"

#include <stdsoap2.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> soap12{false};

const char SOAP12_ENVELOPE[] = "http://www.w3.org/2003/05/soap-envelope";
const char SOAP12_ENCODING[] = "http://www.w3.org/2003/05/soap-encoding";

// The binding's written URI: the given one, or the table's own (SOAP 1.1) for null.
void bindTo(struct Namespace& entry, const char* uri) {
    std::free(entry.out);
    entry.out = uri ? ::strdup(uri) : nullptr;
}

}  // namespace

void lum::setSoap12Answers(bool on) { soap12.store(on, std::memory_order_relaxed); }

bool lum::soap12Answers() { return soap12.load(std::memory_order_relaxed); }

void lum::answerInVersionOf(struct soap* context, short requestVersion) {
    const bool in12 = soap12Answers() && requestVersion == 2;
    context->version = in12 ? 2 : 1;
    // The version's default encoding style, written on the Body.
    context->encodingStyle = "";
    for (struct Namespace* entry = context->local_namespaces; entry && entry->id; ++entry) {
        if (std::strcmp(entry->id, "SOAP-ENV") == 0) bindTo(*entry, in12 ? SOAP12_ENVELOPE : nullptr);
        if (std::strcmp(entry->id, "SOAP-ENC") == 0) bindTo(*entry, in12 ? SOAP12_ENCODING : nullptr);
    }
}
