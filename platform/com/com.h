#ifndef PLATFORM_COM_COM_H
#define PLATFORM_COM_COM_H

/* Our small in-process COM layer: the types, interfaces, BSTR, VARIANT,
 * SAFEARRAY, error objects and activation that the stack's COM server and
 * its clients use. Linux has no COM runtime; there are no apartments,
 * marshalling, proxies or out-of-process servers, and no CoInitialize. */

#include "Activation.h"
#include "Bstr.h"
#include "ComInterfaces.h"
#include "ComTypes.h"
#include "ErrorInfo.h"
#include "SafeArray.h"
#include "Variant.h"

#endif
