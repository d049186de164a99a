#ifndef PLATFORM_COM_BSTR_H
#define PLATFORM_COM_BSTR_H

/* BSTR: UTF-16 characters after a 32-bit byte-length prefix, ended by a zero
 * character that the length leaves out; embedded zeros are kept. A null BSTR
 * is the empty text. */

#include <string>

#include "platform/com/ComTypes.h"

// A copy of text up to its terminating zero (null for a null text).
BSTR SysAllocString(const OLECHAR* text);
// length characters copied from text, or left zero when text is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Length in characters; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// UTF-8 to a new BSTR and back (ill-formed sequences become U+FFFD); null
// text gives an empty BSTR.
BSTR Utf8ToBstr(const char* text);
BSTR Utf8ToBstr(const std::string& text);
std::string BstrToUtf8(BSTR text);
// The same for zero-terminated UTF-16 texts that are not BSTRs.
std::string OleToUtf8(LPCOLESTR text);
std::u16string Utf8ToOle(const std::string& text);

#endif
