#include "InterfaceIds.h"

#include <cstring>

namespace kelo {

const char IID_IObjectUnknown[] = "3A5D2607-5506-442f-9687-A10332328A74";
const char IID_IException[] = "9D78005F-5602-460b-B148-0AB525098FB2";
const char IID_IApiComponent[] = "00F42F51-E5EE-440b-87B6-AD76D9AE8AB3";
const char IID_IWaitHandle[] = "AFAD048B-A20A-4bd7-8E1B-2E0615C1C03A";
const char IID_IInputStream[] = "D7022B54-1E8B-4e6e-87D7-73BCC1F733A7";
const char IID_IOutputStream[] = "BA3ED910-DCA4-48af-9EB0-E105A6012B00";
const char IID_IConnectionRouter[] = "AAA1A05F-489D-4f67-B20D-AC21199377DC";
const char IID_IPhysicalConnection[] = "CD645F19-427F-4a7b-8B38-D459042A9A4B";
const char IID_IReconnectHost[] = "6AA41836-148C-4198-A5F7-A8942F44797E";
const char IID_IReconnectSync[] = "CB6E7B01-FA80-433f-9BA0-CC9337BF397A";
const char IID_IReconnectDescriptor[] = "7DBBCACC-6443-43d3-BD2E-26FEC862B90F";
const char IID_IAction[] = "6F6BBEAD-4E80-4b20-9197-22F5A0E4C727";
const char IID_IActionHandler[] = "F9AB3EEB-AEBA-4530-AB67-2CA900EABE84";

bool sameInterfaceId(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace kelo
