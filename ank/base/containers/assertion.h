#ifndef ANK_BASE_ASSERTION_H
#define ANK_BASE_ASSERTION_H

// The library's programming checks: a failed one names the expression and
// the module on standard error and ends the process. They stay in release
// builds, unlike assert().

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((noreturn)) void ankAssertFailed_(const char* expression, const char* module);

#ifdef __cplusplus
}
#endif

#define ANK_ASSERT(e, module)                             \
    do {                                                  \
        if (!(e)) ankAssertFailed_(#e, module);           \
    } while (0)

#endif
