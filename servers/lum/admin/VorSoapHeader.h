#ifndef SERVERS_LUM_VORSOAPHEADER_H
#define SERVERS_LUM_VORSOAPHEADER_H

#include <string>

struct soap;
struct SOAP_ENV__Header;

// The two texts of the administration security header, copied out of a
// request's header and into an answer's.
class VorSoapHeader {
public:
    virtual ~VorSoapHeader() = default;
    // Copies both texts from the header's wsse:Security record; a missing
    // header or record leaves them unchanged.
    void fromHeader(const struct SOAP_ENV__Header* header);
    // A new header record carrying both texts, stored through `header`. It
    // is made in the context's memory: the SOAP layer owns it from then on.
    // 0.
    int toHeader(struct soap* context, struct SOAP_ENV__Header** header) const;

    std::string credential;
    std::string userNameToken;
};

#endif
