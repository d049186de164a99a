#ifndef PLATFORM_COM_COM_H
#define PLATFORM_COM_COM_H

/* Our small in-process COM layer: the types, interfaces, BSTR, VARIANT,
 * SAFEARRAY, error objects, a thread's entry into COM and activation that
 * the stack's COM server and its clients use. Linux has no COM runtime;
 * apartments are one kind, and there is no marshalling, no proxies and no
 * out-of-process servers. */

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComInterfaces.h"
#include "platform/com/ComTypes.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#endif
