#ifndef SDK_CPP_KELO_H
#define SDK_CPP_KELO_H

// The C++ API over kelobase (library kelocpp), namespace kelo: counted
// objects and exceptions, messages and typed streams, the client classes
// and their callbacks, ready-made messages, the service container with its
// contexts, the clock and text helpers, and the checks generated message
// classes use.
#include "Callbacks.h"
#include "Client.h"
#include "DefaultMessages.h"
#include "KeloInterfaceSmartPtr.h"
#include "KeloAssert.h"
#include "KeloException.h"
#include "KeloReferable.h"
#include "KeloSmartPtr.h"
#include "Message.h"
#include "ServiceContainer.h"
#include "ServiceContexts.h"
#include "SessionAttributes.h"
#include "Streams.h"
#include "TimeHelpers.h"

#endif
