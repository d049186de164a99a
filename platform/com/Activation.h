#ifndef PLATFORM_COM_ACTIVATION_H
#define PLATFORM_COM_ACTIVATION_H

/* Creating objects of registered in-process servers. The server of a class is
 * the default value of CLSID\{clsid}\InprocServer32 under HKEY_CLASSES_ROOT;
 * it is loaded once and stays loaded. There are no apartments, no
 * marshalling and no out-of-process servers: the context is not read. */

#include "platform/com/ComInterfaces.h"

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// The class factory of the class (asked for as riid) from its server's
// DllGetClassObject. REGDB_E_CLASSNOTREG for a class that is not registered
// (or registered without a full path),
// CO_E_DLLNOTFOUND when its server does not load, CO_E_ERRORINDLL when the
// server has no DllGetClassObject.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** object);
// A new object of the class through its factory's CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// The signatures of an in-process server's exports.
typedef HRESULT (*DllGetClassObjectFunction)(REFCLSID clsid, REFIID riid, void** object);
typedef HRESULT (*DllCanUnloadNowFunction)();
typedef HRESULT (*DllRegisterServerFunction)();

#endif
