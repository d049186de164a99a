// A stand-in identity library: fixed answers that show the dispatch went
// through its exports.
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int getQrtUser_(char* buffer, int size) {
    if (size < 9) return 3;
    std::strcpy(buffer, "lib-user");
    return 0;
}
__attribute__((visibility("default"))) int getQrtUserByName_(const char*, const char*, char* buffer, int size) {
    return getQrtUser_(buffer, size);
}
__attribute__((visibility("default"))) int getQrtUserByUid_(int, char* buffer, int size) {
    return getQrtUser_(buffer, size);
}
__attribute__((visibility("default"))) int getOSUserName_(const char*, char* name, int, char* domain, int) {
    std::strcpy(name, "lib");
    std::strcpy(domain, "LIBDOM");
    return 0;
}
__attribute__((visibility("default"))) int getOSUid_(const char*, int* uid) {
    *uid = 4242;
    return 0;
}
}
