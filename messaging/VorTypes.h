#ifndef MESSAGING_VORTYPES_H
#define MESSAGING_VORTYPES_H

// The common wire types of the remote interfaces and their CDR encodings:
// one include for every generated call. The encodings are identical in every
// process, since the processes exchange these values.
#include "FailureHandling.h"
#include "TaskRecords.h"
#include "TaskRecordsCdr.h"
#include "VorActionsInfo.h"
#include "VorVersion.h"
#include "WireError.h"
#include "WireValues.h"

#endif
