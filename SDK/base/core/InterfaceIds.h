#ifndef SDK_BASE_INTERFACEIDS_H
#define SDK_BASE_INTERFACEIDS_H

// The id texts of the API's interfaces: 36 characters, compared as texts,
// byte for byte (letter case included). The public ones are exported
// (KeloEntryPoints.h); each text exists once, and every id also has a
// function of its own that gives it.
namespace kelo {

// Public interfaces.
extern const char* const IID_IObjectUnknown;
extern const char* const IID_IConnection;
extern const char* const IID_IConnectionSecurityCallback;
extern const char* const IID_ISession;
extern const char* const IID_ISessionCallback;
extern const char* const IID_ISerializeable;
extern const char* const IID_IDataStream;
extern const char* const IID_IInputStream;
extern const char* const IID_IOutputStream;
extern const char* const IID_ITaskInputHandle;
extern const char* const IID_ITaskOutputHandle;
extern const char* const IID_IEnumItems;
extern const char* const IID_IMessage;
extern const char* const IID_IServiceContext;
extern const char* const IID_ISessionContext;
extern const char* const IID_IServiceContainer;
extern const char* const IID_IServiceDriver;
extern const char* const IID_ITaskContext;
extern const char* const IID_IException;
extern const char* const IID_IConnection2;
extern const char* const IID_ISession2;
extern const char* const IID_IConnection3;
extern const char* const IID_INamedAttributes;
extern const char* const IID_ITaskInputHandle2;
extern const char* const IID_ISession3;
extern const char* const IID_IVersionedServiceContainer;
extern const char* const IID_IServiceDriver2;
extern const char* const IID_IUserObjectUnknown;
extern const char* const IID_ISessionContext2;
extern const char* const IID_IVersionedServiceContainer2;
extern const char* const IID_IServiceContext2;

// Internal interfaces.
extern const char* const IID_IWaitHandle;
extern const char* const IID_IActionHandler;
extern const char* const IID_IAction;
extern const char* const IID_IApiComponent;
extern const char* const IID_IPhysicalConnection;
extern const char* const IID_IOperation;
extern const char* const IID_ISysOperation;
extern const char* const IID_IFetchRequest;
extern const char* const IID_IReconnectDescriptor;
extern const char* const IID_IReconnectHost;
extern const char* const IID_IReconnectSync;
extern const char* const IID_IClientSecurityContext;
extern const char* const IID_IApiShutdownClient;
extern const char* const IID_IConnectionRouter;

// The internal ids, one function each (the public ones are exported as
// __uuidof<Interface>).
const char* __uuidofIWaitHandle();
const char* __uuidofIActionHandler();
const char* __uuidofIAction();
const char* __uuidofIApiComponent();
const char* __uuidofIPhysicalConnection();
const char* __uuidofIOperation();
const char* __uuidofISysOperation();
const char* __uuidofIFetchRequest();
const char* __uuidofIReconnectDescriptor();
const char* __uuidofIReconnectHost();
const char* __uuidofIReconnectSync();
const char* __uuidofIClientSecurityContext();
const char* __uuidofIApiShutdownClient();
const char* __uuidofIConnectionRouter();

// True when both ids are given and equal, letter case included.
bool sameInterfaceId(const char* a, const char* b);

}  // namespace kelo

#endif
