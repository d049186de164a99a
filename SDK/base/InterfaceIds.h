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

// True when both ids are given and equal, letter case included.
bool sameInterfaceId(const char* a, const char* b);

}  // namespace kelo

#endif
