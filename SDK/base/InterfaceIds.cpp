#include "InterfaceIds.h"

#include <cstring>

namespace kelo {

const char IID_IObjectUnknown[] = "3A5D2607-5506-442f-9687-A10332328A74";
const char IID_IException[] = "9D78005F-5602-460b-B148-0AB525098FB2";
const char IID_IApiComponent[] = "00F42F51-E5EE-440b-87B6-AD76D9AE8AB3";
const char IID_IWaitHandle[] = "AFAD048B-A20A-4bd7-8E1B-2E0615C1C03A";
const char IID_IInputStream[] = "D7022B54-1E8B-4e6e-87D7-73BCC1F733A7";
const char IID_IOutputStream[] = "BA3ED910-DCA4-48af-9EB0-E105A6012B00";

bool sameInterfaceId(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace kelo
