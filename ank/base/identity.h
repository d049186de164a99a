#ifndef ANK_BASE_IDENTITY_H
#define ANK_BASE_IDENTITY_H

// User names of the base library (least form: the user database of this
// host; the identity library and the user-domain mapping come later).

#ifdef __cplusplus
extern "C" {
#endif

// The name of the user the process runs as, at most size - 1 characters.
// 0, or an error number (also left in qserrno): 3 bad arguments, 29 no such
// user.
int getQrtUser_(char* buffer, int size);
// The name of a user id, as getQrtUser_.
int getQrtUserByUid_(int uid, char* buffer, int size);
// The part after "\" when the domain before it is listed in QRT_USER_DOMAIN
// (":" or blank separated, "." the local host), else the name itself.
const char* stripUserDomain_(const char* name);

#ifdef __cplusplus
}
#endif

#endif
