#ifndef SDK_COM_CLASSFACTORY_H
#define SDK_COM_CLASSFACTORY_H

#include "SDK/COM/ClassTable.h"

namespace kelocom {

// The class factory of a class, made once under the module lock and kept
// until the process ends; null for a CLSID that is not the module's.
IClassFactory* classFactoryFor(REFCLSID clsid);

}  // namespace kelocom

#endif
