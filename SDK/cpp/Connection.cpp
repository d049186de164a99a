#include "SDK/cpp/Allocation.h"
#include "SDK/cpp/Client.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelo {
inline namespace cppapi {

namespace {
const char CONNECTION_SOURCE[] = "KeloConnection";
}

Connection::Connection(IConnection3* connection) : connection_(connection) {}

// Nothing throws out of a destructor: a failed close leaves its error as
// the thread's last exception.
Connection::~Connection() {
    if (connection_) connection_->close(-1, -1);
}

std::string Connection::getId() {
    const char* id = nullptr;
    checked(connection_->getId(&id), CONNECTION_SOURCE, __LINE__);
    return id ? id : "";
}

Session* Connection::createSession(SessionCreationAttributes& attributes) {
    // kelobase refuses a session without common-data stream: an empty one is made.
    IOutputStream* commonData = attributes.commonData();
    INamedAttributes* named = attributes.namedAttributesIfAny();
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(connection_->createSession(attributes.getSessionName().c_str(), attributes.getSessionType().c_str(),
                                       static_cast<uint32_t>(attributes.getSessionFlags()),
                                       attributes.getSessionCallback(), commonData, named, &made),
            CONNECTION_SOURCE, __LINE__);
    InterfaceSmartPtr<ISession3> session = queryAs<ISession3>(made.get(), __uuidofISession3(), CONNECTION_SOURCE, __LINE__);
    return new Session(session.get());
}

Session* Connection::openSession(SessionOpenAttributes& attributes) {
    InterfaceSmartPtr<IObjectUnknown> made;
    checked(connection_->openSession(attributes.getSessionId().c_str(), -1,
                                     static_cast<uint32_t>(attributes.getSessionFlags()),
                                     attributes.getSessionCallback(), &made),
            CONNECTION_SOURCE, __LINE__);
    InterfaceSmartPtr<ISession3> session = queryAs<ISession3>(made.get(), __uuidofISession3(), CONNECTION_SOURCE, __LINE__);
    return new Session(session.get());
}

}  // namespace cppapi
}  // namespace kelo
