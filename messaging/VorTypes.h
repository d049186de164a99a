#ifndef MESSAGING_VORTYPES_H
#define MESSAGING_VORTYPES_H

// The common wire types of the remote interfaces and their CDR encodings:
// one include for every generated call. The encodings are identical in every
// process, since the processes exchange these values.
#include "messaging/FailureHandling.h"
#include "messaging/TaskRecords.h"
#include "messaging/TaskRecordsCdr.h"
#include "messaging/VorActionsInfo.h"
#include "common/wire/VorVersion.h"
#include "messaging/WireError.h"
#include "messaging/WireValues.h"

#endif
