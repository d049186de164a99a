#ifndef MESSAGING_VORTYPES_H
#define MESSAGING_VORTYPES_H

// The common wire types of the remote interfaces and their CDR encodings:
// one include for every generated call. The encodings are identical in every
// process, since the processes exchange these values.
#include "messaging/wire/FailureHandling.h"
#include "messaging/wire/TaskRecords.h"
#include "messaging/wire/TaskRecordsCdr.h"
#include "messaging/wire/VorActionsInfo.h"
#include "common/wire/VorVersion.h"
#include "messaging/wire/WireError.h"
#include "messaging/wire/WireValues.h"

#endif
