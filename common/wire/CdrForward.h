#ifndef COMMON_CDRFORWARD_H
#define COMMON_CDRFORWARD_H

// ACE's CDR streams by name only, for headers that declare readers and
// writers: the stream classes' own header is large, and only the files that
// read or write include it.

#include <ace/config-lite.h>

ACE_BEGIN_VERSIONED_NAMESPACE_DECL
class ACE_InputCDR;
class ACE_OutputCDR;
ACE_END_VERSIONED_NAMESPACE_DECL

#endif
