/*
 * Checks the ids that callers pass to QueryInterface against the functions that hand the same ids
 * out. One table pairs each function with its constant, and a single pass over it checks identity,
 * form and uniqueness, gathering the texts in a set whose size is compared at the end. Three ids
 * are then pinned to their literal text. No API object is made and nothing is initialised, so the
 * case depends on no other.
 */
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every id is a 36-character GUID text of its own; each has its function,
// which gives the very text the API compares with.
TEST(InterfaceIdsTest, EveryIdIsItsOwnGuidText) {
    // The first 31 functions are in the global namespace and the rest in kelo, while the constants
    // are in kelo throughout. A row added here also needs the count after the loop raised.
    const struct {
        const char* (*function)();
        const char* id;
    } ids[] = {
        {__uuidofIObjectUnknown, kelo::IID_IObjectUnknown},
        {__uuidofIConnection, kelo::IID_IConnection},
        {__uuidofIConnectionSecurityCallback, kelo::IID_IConnectionSecurityCallback},
        {__uuidofISession, kelo::IID_ISession},
        {__uuidofISessionCallback, kelo::IID_ISessionCallback},
        {__uuidofISerializeable, kelo::IID_ISerializeable},
        {__uuidofIDataStream, kelo::IID_IDataStream},
        {__uuidofIInputStream, kelo::IID_IInputStream},
        {__uuidofIOutputStream, kelo::IID_IOutputStream},
        {__uuidofITaskInputHandle, kelo::IID_ITaskInputHandle},
        {__uuidofITaskOutputHandle, kelo::IID_ITaskOutputHandle},
        {__uuidofIEnumItems, kelo::IID_IEnumItems},
        {__uuidofIMessage, kelo::IID_IMessage},
        {__uuidofIServiceContext, kelo::IID_IServiceContext},
        {__uuidofISessionContext, kelo::IID_ISessionContext},
        {__uuidofIServiceContainer, kelo::IID_IServiceContainer},
        {__uuidofIServiceDriver, kelo::IID_IServiceDriver},
        {__uuidofITaskContext, kelo::IID_ITaskContext},
        {__uuidofIException, kelo::IID_IException},
        {__uuidofIConnection2, kelo::IID_IConnection2},
        {__uuidofISession2, kelo::IID_ISession2},
        {__uuidofIConnection3, kelo::IID_IConnection3},
        {__uuidofINamedAttributes, kelo::IID_INamedAttributes},
        {__uuidofITaskInputHandle2, kelo::IID_ITaskInputHandle2},
        {__uuidofISession3, kelo::IID_ISession3},
        {__uuidofIVersionedServiceContainer, kelo::IID_IVersionedServiceContainer},
        {__uuidofIServiceDriver2, kelo::IID_IServiceDriver2},
        {__uuidofIUserObjectUnknown, kelo::IID_IUserObjectUnknown},
        {__uuidofISessionContext2, kelo::IID_ISessionContext2},
        {__uuidofIVersionedServiceContainer2, kelo::IID_IVersionedServiceContainer2},
        {__uuidofIServiceContext2, kelo::IID_IServiceContext2},
        {kelo::__uuidofIWaitHandle, kelo::IID_IWaitHandle},
        {kelo::__uuidofIActionHandler, kelo::IID_IActionHandler},
        {kelo::__uuidofIAction, kelo::IID_IAction},
        {kelo::__uuidofIApiComponent, kelo::IID_IApiComponent},
        {kelo::__uuidofIPhysicalConnection, kelo::IID_IPhysicalConnection},
        {kelo::__uuidofIOperation, kelo::IID_IOperation},
        {kelo::__uuidofISysOperation, kelo::IID_ISysOperation},
        {kelo::__uuidofIFetchRequest, kelo::IID_IFetchRequest},
        {kelo::__uuidofIReconnectDescriptor, kelo::IID_IReconnectDescriptor},
        {kelo::__uuidofIReconnectHost, kelo::IID_IReconnectHost},
        {kelo::__uuidofIReconnectSync, kelo::IID_IReconnectSync},
        {kelo::__uuidofIClientSecurityContext, kelo::IID_IClientSecurityContext},
        {kelo::__uuidofIApiShutdownClient, kelo::IID_IApiShutdownClient},
        {kelo::__uuidofIConnectionRouter, kelo::IID_IConnectionRouter},
    };
    // Both letter cases are accepted because the ids mix them, as in 48c7-BE97. The groups hold 8
    // + 4 + 4 + 4 + 12 = 32 digits, and the four hyphens make up the 36.
    const testing_util::Regex guid("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}");
    std::set<std::string> seen;
    for (const auto& i : ids) {
        // Both sides are const char*, so this compares addresses and not characters: a function
        // that returned an equal copy would fail.
        EXPECT_EQ(i.id, i.function()) << i.id;
        EXPECT_TRUE(testing_util::regexMatch(i.id, guid)) << i.id;
        // insert gives false in second when the text is already in the set, so the message names
        // the repeated id.
        EXPECT_TRUE(seen.insert(i.id).second) << "twice: " << i.id;
    }
    // 45 rows without a repeat leave 45 texts; one repeat would leave 44.
    EXPECT_EQ(45u, seen.size());
    // Written out in full, because the loop would still pass if an id changed to some other
    // well-formed text. EXPECT_STREQ also holds the letter case fixed.
    EXPECT_STREQ("5A6BD105-0227-48c7-BE97-0B4894DCF283", kelo::IID_ISysOperation);
    EXPECT_STREQ("83D72FA7-4E7C-40b0-BBCE-35FA9AD7C732", kelo::IID_IOperation);
    EXPECT_STREQ("4137C9E3-E82F-42e8-800C-F86834F2DD47", kelo::IID_IApiShutdownClient);
}

}  // namespace
