#ifndef COMMON_TEXTUTIL_H
#define COMMON_TEXTUTIL_H

#include <ace/SString.h>

#include <cstdint>

// Decimal renderings of numbers; none fails.
// long is 64 bits on Linux (int64_t is long), so every overload renders the full value.
ACE_CString toString(int value);
ACE_CString toString(unsigned int value);
ACE_CString toString(long value);
ACE_CString toString(unsigned long value);
ACE_CString toString(long long value);
ACE_CString toString(unsigned long long value);
ACE_CString toString(float value);  // "%f"

// Exact for every plain decimal text of up to 10 digits (up to 4294967295).
uint32_t toUnsigned(const char* text);
inline uint32_t toUnsigned(const ACE_CString& text) { return toUnsigned(text.c_str()); }

// The C library's decimal conversion, clamped to 32 bits; 0 when nothing is read.
int32_t toLong(const char* text);
inline int32_t toLong(const ACE_CString& text) { return toLong(text.c_str()); }

#endif
