#ifndef PLATFORM_COM_COM_H
#define PLATFORM_COM_COM_H

/* Our small in-process COM layer: the types, interfaces, BSTR, VARIANT,
 * SAFEARRAY, error objects, a thread's entry into COM and activation that
 * the stack's COM server and its clients use. Linux has no COM runtime;
 * apartments are one kind, and there is no marshalling, no proxies and no
 * out-of-process servers. */

#include "Activation.h"
#include "Apartment.h"
#include "Bstr.h"
#include "ComInterfaces.h"
#include "ComTypes.h"
#include "ErrorInfo.h"
#include "SafeArray.h"
#include "Variant.h"

#endif
