#ifndef KELO_SDK_BASE_DIRECTFETCHDELIVERY_H
#define KELO_SDK_BASE_DIRECTFETCHDELIVERY_H

namespace kelo {

// KELO_DIRECT_FETCH_DELIVERY: on, a result that finds a synchronous fetch
// waiting is handed to it by the thread that received it, and a fetch that
// finds results queued takes them itself, instead of both going through the
// operation thread (one thread hand-off less per result). Off by default;
// read once per process.
bool directFetchDelivery();

// The setting's text as read: true for "1", "true", "yes", "on" (any case),
// false for unset, empty, "0", "false", "no", "off"; valid is false for
// anything else (the setting then stays off).
bool parseDirectFetchDelivery(const char* text, bool& valid);

}  // namespace kelo

#endif
