#ifndef ANK_BASE_SELECT_INTERNAL_H
#define ANK_BASE_SELECT_INTERNAL_H

#include "ntselect.h"

// The poll behind selectWithSignals_ and NTSelect: the sets are reduced to
// their ready entries as select does; each of the extra descriptors
// (those not -1) is polled for reading in the same wait, extraReady[i]
// saying whether it is readable. The ready count of the
// sets, or -1 with errno.
int pollSets_(qsFdSet* readSet, qsFdSet* writeSet, qsFdSet* exceptSet, const struct timeval* timeout,
              const int* extras, int extraCount, int* extraReady);

#endif
