#ifndef MESSAGING_MESSAGINGURL_H
#define MESSAGING_MESSAGINGURL_H

#include <ace/SString.h>

// Messaging URLs, the texts processes publish to reach each other:
//   "tranzo:" driver [ "+" argument [ "+" options ] ] "||" address
// at most 3071 characters, the address 1 to 1023. A text without the
// "tranzo:" prefix is a bare address. Argument and options never hold "+"
// or "||"; options are name=value pairs separated by ",".
namespace tranzo {

const size_t MAX_URL_LENGTH = 3071;
const size_t MAX_ADDRESS_LENGTH = 1023;

// The URL for the parts (null texts count as empty): the bare address when
// driver, argument and options are all empty; driver "TCPIPv4" when only the
// driver is empty. 0, or -1 for a null address.
int buildUrl(const char* address, const char* driver, const char* argument, const char* options, ACE_CString& url);

// Splits a URL: 0, or -1 for a malformed text (3072 characters or more, no
// "||" after the prefix, an address of 0 or more than 1023 characters).
// Outputs the URL does not contain keep the caller's values; a bare address
// sets the address only.
int parseUrl(const char* url, ACE_CString& address, ACE_CString& driver, ACE_CString& argument, ACE_CString& options);

}  // namespace tranzo

#endif
