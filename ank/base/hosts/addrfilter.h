#ifndef ANK_BASE_ADDRFILTER_H
#define ANK_BASE_ADDRFILTER_H

// Address patterns and the host network filter. A filter is a blank-separated
// list of patterns; a pattern is IPv4 ("10.1.*.1-100", decimal fields),
// IPv6 ("fe80::*", hexadecimal fields, one "::"), IPv4-mapped
// ("::ffff:" and an IPv4 pattern) or one bare field. A field is a value,
// "*", or a range "low-high" whose bounds may be "*" or absent. A pattern
// with fewer fields than the address matches on its prefix.
// The host network filter is QRT_HOST_NET_FILTER: filters separated by ";"
// in preference order; a filter that does not pass validateAddrRange is
// logged and left out. Process-wide buffers: one thread at a time.

#ifdef __cplusplus
extern "C" {
#endif

// The index of the first filter matching the address; 0 without filters;
// -1 for no match, no address or a configuration that cannot be read.
int matchAddrWithQrtHostNetFilter(const char* address);
// The number of filters configured (after reading the configuration).
int hostNetFilterCount_(void);
// 1 when a pattern of the filter matches the address (a null filter
// matches everything, an empty one nothing).
int matchAddrWithFilter_(const char* filter, const char* address);
// 1 when the value (type 1 decimal, 2 hexadecimal) lies in the field.
int compareAddrValues(const char* field, const char* value, int type);
// 1 when every pattern is well formed (a null text is), else 0 with a line.
int validateAddrRange(const char* filter);
int validateRangeComponent_(const char* field, int type);
int isIPv4Addr_(char* text);
int isIPv6Addr_(const char* text);
// Lower-cases the text in place.
int isIPv4MappedAddr_(char* text);
// The eight-field form of an IPv6 text, in a buffer the next call replaces;
// the text is cut at its "::".
char* expandIPv6Addr_(char* text);
// 1 when the blank-separated list has an entry usable for the family
// (AF_INET, or AF_INET6 / 23).
int addrListHasFamily_(const char* list, int family);

#ifdef __cplusplus
}
#endif

#endif
