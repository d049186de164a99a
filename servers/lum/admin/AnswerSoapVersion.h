#ifndef SERVERS_LUM_ADMIN_ANSWERSOAPVERSION_H
#define SERVERS_LUM_ADMIN_ANSWERSOAPVERSION_H

struct soap;

// The SOAP version of the administration answers. Every answer follows the
// SOAP 1.1 rules (its envelope, encoding and faults) whatever the request
// used; LUM_ADMIN_SOAP12_ANSWERS=on answers a SOAP 1.2 request by the SOAP
// 1.2 rules instead (a departure, docs/administration.md).
namespace lum {

void setSoap12Answers(bool on);
bool soap12Answers();

// Sets up the context that writes the answer to a request of the SOAP
// version (1 or 2, as the runtime read it): the version, the envelope and
// encoding namespaces and the default encoding style.
void answerInVersionOf(struct soap* context, short requestVersion);

}  // namespace lum

#endif
