#ifndef SERVERS_TEP_DAEMON_SIADAPTORFACTORY_H
#define SERVERS_TEP_DAEMON_SIADAPTORFACTORY_H

// Makes the adaptor of a service instance at its first allocation.
namespace tep {

class BasicSiAdaptor;
class IInstanceOwner;
class ServiceProperty;

class SiAdaptorFactory {
public:
    static SiAdaptorFactory* instance();

    // A new adaptor for the broker, owned by the caller; null without memory.
    BasicSiAdaptor* getSiAdaptor(ServiceProperty& property, IInstanceOwner* owner);

private:
    SiAdaptorFactory() = default;
};

}  // namespace tep

#endif
