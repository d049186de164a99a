#ifndef SDK_COM_REGISTRATION_H
#define SDK_COM_REGISTRATION_H

#include <string>

#include "platform/com/com.h"

namespace kelocom {

// Writes every class of the module in table order under HKEY_CLASSES_ROOT
// (its two ProgID keys and CLSID\{clsid}, which is removed first), then the
// type library under TypeLib\{LIBID}\1.0, all naming modulePath as the
// server. A registry failure is returned as its Win32 HRESULT.
HRESULT registerServer(const std::string& modulePath);
// Removes what registerServer wrote; the key CLSID itself stays.
HRESULT unregisterServer();

}  // namespace kelocom

#endif
