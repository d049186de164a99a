#include "SDK/base/core/InterfaceIds.h"

#include "SDK/base/core/KeloEntryPoints.h"

#include <cstring>

// Each id text is written once. A public id with a data export lives in that
// 40-octet block (the text, its zero and three zero octets); the exported
// function and the internal name give the same text.
#define PUBLIC_ID_WITH_DATA(name, text)                                 \
    extern "C" const char uuidof##name[40] = text;                      \
    namespace kelo {                                                    \
    const char* const IID_##name = uuidof##name;                        \
    }                                                                   \
    extern "C" const char* __uuidof##name(void) { return uuidof##name; }

#define PUBLIC_ID(name, text)                                           \
    namespace kelo {                                                    \
    const char* const IID_##name = text;                                \
    }                                                                   \
    extern "C" const char* __uuidof##name(void) { return kelo::IID_##name; }

#define INTERNAL_ID(name, text)                                         \
    namespace kelo {                                                    \
    const char* const IID_##name = text;                                \
    const char* __uuidof##name() { return IID_##name; }                 \
    }

PUBLIC_ID_WITH_DATA(IObjectUnknown, "3A5D2607-5506-442f-9687-A10332328A74")
PUBLIC_ID_WITH_DATA(IConnection, "3AA94D16-EB04-4c7a-916F-F84DFD61E777")
PUBLIC_ID_WITH_DATA(IConnectionSecurityCallback, "06B541A1-9DC9-46e4-A259-006787F4B07B")
PUBLIC_ID_WITH_DATA(ISession, "71983739-3B4A-4c7f-95AF-ED1CC80A73DC")
PUBLIC_ID_WITH_DATA(ISessionCallback, "4363A93D-7949-4a2b-9FEE-3A7D8623E965")
PUBLIC_ID_WITH_DATA(ISerializeable, "87A05824-E347-4c9e-A391-3370F13C9D02")
PUBLIC_ID_WITH_DATA(IDataStream, "7120E7B5-05D3-47a4-92A8-1963EDCFA9EA")
PUBLIC_ID_WITH_DATA(IInputStream, "D7022B54-1E8B-4e6e-87D7-73BCC1F733A7")
PUBLIC_ID_WITH_DATA(IOutputStream, "BA3ED910-DCA4-48af-9EB0-E105A6012B00")
PUBLIC_ID_WITH_DATA(ITaskInputHandle, "2915759D-4902-4be5-889C-81E983B58BA4")
PUBLIC_ID_WITH_DATA(ITaskOutputHandle, "1CF1A4CA-6502-46fd-B899-711A9F5A4B1F")
PUBLIC_ID_WITH_DATA(IEnumItems, "7D1C2957-EFD2-4336-AC24-6A6A05084323")
PUBLIC_ID_WITH_DATA(IMessage, "8C161186-C652-4184-8D06-F343A4D1EA92")
PUBLIC_ID_WITH_DATA(IServiceContext, "C527CAC8-8AC4-4506-B392-6AD643C5E8D5")
PUBLIC_ID_WITH_DATA(ISessionContext, "A6BCD6B6-C07D-4f86-BF7B-63E999142694")
PUBLIC_ID_WITH_DATA(IServiceContainer, "D70FAD49-7878-490f-9B11-AD22E0E4AF4F")
PUBLIC_ID_WITH_DATA(IServiceDriver, "2E151F24-961C-4e8e-88B2-C75CA644E6A9")
PUBLIC_ID_WITH_DATA(ITaskContext, "66789616-4E95-4fa5-B301-6B4281167614")
PUBLIC_ID_WITH_DATA(IException, "9D78005F-5602-460b-B148-0AB525098FB2")
PUBLIC_ID_WITH_DATA(IConnection2, "62DD3F48-4596-4a32-B77D-CD8476EEA474")
PUBLIC_ID_WITH_DATA(ISession2, "26F9936D-1721-47b4-A511-E7312711CBCB")

PUBLIC_ID(IConnection3, "901240FF-F43C-4546-A25F-BB3DC4CCAA36")
PUBLIC_ID(INamedAttributes, "12A5C493-BAA0-42a3-B2C5-86CC7389DCB1")
PUBLIC_ID(ITaskInputHandle2, "AE3F574C-4523-41ee-93E1-61AA86FE4A37")
PUBLIC_ID(ISession3, "BBECF6B0-B2F0-4b2c-ADAE-B5BC0B179EEE")
PUBLIC_ID(IVersionedServiceContainer, "93962F95-8316-4c37-8B09-8DB3118E2B7C")
PUBLIC_ID(IServiceDriver2, "29AEC586-59D1-467d-89C7-EA9E453F48A6")
PUBLIC_ID(IUserObjectUnknown, "F911AEF2-CA24-4636-B357-2CB3C6F827FF")
PUBLIC_ID(ISessionContext2, "1A74936F-046F-488f-8DD3-DF3ECCC5FC4D")
PUBLIC_ID(IVersionedServiceContainer2, "45E34ECC-FE5C-4e3e-BE84-DB59729163B7")
PUBLIC_ID(IServiceContext2, "E0EE2ADA-EBB0-43bf-B3AA-608304EBA19A")

INTERNAL_ID(IWaitHandle, "AFAD048B-A20A-4bd7-8E1B-2E0615C1C03A")
INTERNAL_ID(IActionHandler, "F9AB3EEB-AEBA-4530-AB67-2CA900EABE84")
INTERNAL_ID(IAction, "6F6BBEAD-4E80-4b20-9197-22F5A0E4C727")
INTERNAL_ID(IApiComponent, "00F42F51-E5EE-440b-87B6-AD76D9AE8AB3")
INTERNAL_ID(IPhysicalConnection, "CD645F19-427F-4a7b-8B38-D459042A9A4B")
INTERNAL_ID(IOperation, "83D72FA7-4E7C-40b0-BBCE-35FA9AD7C732")
INTERNAL_ID(ISysOperation, "5A6BD105-0227-48c7-BE97-0B4894DCF283")
INTERNAL_ID(IFetchRequest, "09846D19-FE6E-455e-A122-A41ED640CE43")
INTERNAL_ID(IReconnectDescriptor, "7DBBCACC-6443-43d3-BD2E-26FEC862B90F")
INTERNAL_ID(IReconnectHost, "6AA41836-148C-4198-A5F7-A8942F44797E")
INTERNAL_ID(IReconnectSync, "CB6E7B01-FA80-433f-9BA0-CC9337BF397A")
INTERNAL_ID(IClientSecurityContext, "366C930A-AF11-4a5d-8A68-64974605BD54")
INTERNAL_ID(IApiShutdownClient, "4137C9E3-E82F-42e8-800C-F86834F2DD47")
INTERNAL_ID(IConnectionRouter, "AAA1A05F-489D-4f67-B20D-AC21199377DC")

namespace kelo {

// Most queries pass the id's own text, so the same address answers before any comparison.
bool sameInterfaceId(const char* a, const char* b) { return a && b && (a == b || std::strcmp(a, b) == 0); }

}  // namespace kelo
