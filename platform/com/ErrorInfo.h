#ifndef PLATFORM_COM_ERRORINFO_H
#define PLATFORM_COM_ERRORINFO_H

/* Error objects and the calling thread's error slot. Each thread has its own
 * slot, so an error object set on one thread is never seen on another. */

#include "platform/com/ComInterfaces.h"

// A new, empty error object (it also answers IErrorInfo).
HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo);
// Puts the error object (a new reference; null empties the slot) in the
// thread's slot, releasing the one there before. reserved is not read.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo);
// Hands the slot's error object to the caller and empties the slot;
// S_FALSE with null when there is none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo);

#endif
