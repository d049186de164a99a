#ifndef SDK_BASE_INTERFACEIDS_H
#define SDK_BASE_INTERFACEIDS_H

// The id texts of the API's interfaces: 36 characters, compared as texts.
namespace kelo {

extern const char IID_IObjectUnknown[];
extern const char IID_IException[];
extern const char IID_IApiComponent[];
extern const char IID_IWaitHandle[];
extern const char IID_IInputStream[];
extern const char IID_IOutputStream[];
extern const char IID_IConnectionRouter[];
extern const char IID_IPhysicalConnection[];
extern const char IID_IReconnectHost[];
extern const char IID_IReconnectSync[];
extern const char IID_IReconnectDescriptor[];
extern const char IID_IAction[];
extern const char IID_IActionHandler[];

// True when both ids are given and equal, letter case included.
bool sameInterfaceId(const char* a, const char* b);

}  // namespace kelo

#endif
