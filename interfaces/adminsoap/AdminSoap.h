#ifndef INTERFACES_ADMINSOAP_ADMINSOAP_H
#define INTERFACES_ADMINSOAP_ADMINSOAP_H

// What a user of the administration serializers includes: the generated
// records and serializers, the namespace table and the text-vector writers.
#include "soapH.h"

namespace adminsoap {

// The namespace table every administration context uses (the global
// `namespaces` of the SOAP runtime): version 3 URIs written, any version of
// the admin namespace and any year of the W3C URIs accepted on input.
const struct Namespace* namespaceTable();

// The director's answer records of the three queries whose vector the
// session manager already rendered: `text` is the sequence of "item"
// elements, absent (null) when there is nothing to write.
struct TextVectorResponse {
    char* text;
};

// Writes <responseTag><containerTag>text</containerTag></responseTag>, the
// text copied unescaped; without text only the empty response element.
// 0 or the context's error.
int putTextVectorResponse(struct soap* soap, const char* responseTag, const char* containerTag,
                          const TextVectorResponse& response);

}  // namespace adminsoap

#endif
