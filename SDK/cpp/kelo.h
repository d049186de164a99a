#ifndef SDK_CPP_KELO_H
#define SDK_CPP_KELO_H

// The C++ API over kelobase (library kelocpp), namespace kelo: counted
// objects and exceptions, messages and typed streams, the client classes
// and the service container with its contexts.
#include "Client.h"
#include "InterfaceSmartPtr.h"
#include "KeloException.h"
#include "KeloReferable.h"
#include "KeloSmartPtr.h"
#include "Message.h"
#include "ServiceContainer.h"
#include "ServiceContexts.h"
#include "SessionAttributes.h"
#include "Streams.h"

#endif
