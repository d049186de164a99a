#ifndef SDK_BASE_APPERRORATTRIBUTES_H
#define SDK_BASE_APPERRORATTRIBUTES_H

// The named attributes of an error object and what their value pointers are:
//   "appErrorCode"        get: int32_t*      set: const int32_t*
//   "appErrorMsg"         get: const char**  set: the text itself
//   "appErrorType"        as "appErrorMsg"
//   "isAppErrorAttached"  get: bool*         set: const bool*
//   "ApplyDebugAction"    get: bool*         set: const bool*
namespace kelo {

extern const char ATTR_APP_ERROR_CODE[];
extern const char ATTR_APP_ERROR_MSG[];
extern const char ATTR_APP_ERROR_TYPE[];
extern const char ATTR_IS_APP_ERROR_ATTACHED[];
extern const char ATTR_APPLY_DEBUG_ACTION[];

}  // namespace kelo

#endif
