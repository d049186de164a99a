#ifndef ANK_BASE_SIGTABLE_H
#define ANK_BASE_SIGTABLE_H

// The portable signal table: signals travel between hosts as indices 0..32;
// each row holds the library's own local number (not the Linux signal
// number) and the signal's full and short names.

#ifdef __cplusplus
extern "C" {
#endif

// The lowest index whose row holds the local number; a negative number is
// returned as it is, a number no row holds becomes 0 below 33 and stays as
// it is from 33 on.
int sigToPortable_(int localNumber);
// The row's local number for 0..32; any other value as it is.
int sigFromPortable_(int index);
// A decimal text gives its number (-1 out of range); otherwise the local
// number of the first row whose short or full name equals the text (case
// counts); -1 for no text or no match.
int sigParse_(const char* text);
// The row's full name for 0..32, else "UNKNOWN".
const char* sigName_(int index);

#ifdef __cplusplus
}
#endif

#endif
