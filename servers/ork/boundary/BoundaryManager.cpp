#include "BoundaryManager.h"

#include <log4cxx/logger.h>

#include <algorithm>

namespace boundaryManager {

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("kelo.common.BoundaryManager");
    return instance;
}

// The element an event is raised for: its name, and its value as its
// provider measures it (0 without one).
class NamedElement : public IBoundaryElement {
public:
    NamedElement(const ACE_CString& name, const Ref<IBoundaryDataProvider>& provider)
        : name_(name), provider_(provider) {}
    int32_t getName(ACE_CString& name) override {
        name = name_;
        return 0;
    }
    int32_t getCurrent(double& value) override {
        value = 0;
        return provider_ ? provider_->getData(value) : 0;
    }

private:
    ACE_CString name_;
    Ref<IBoundaryDataProvider> provider_;
};

}  // namespace

BoundaryManager* BoundaryManager::instance() {
    // Never destroyed: handlers may still unregister while the process ends.
    static BoundaryManager* const manager = new BoundaryManager();
    return manager;
}

void BoundaryManager::init(const ACE_CString& componentName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    LOG4CXX_DEBUG(logger(), "BoundaryManager::init() : component " << componentName.c_str());
    lastHandle_ = 1000;
}

void BoundaryManager::startup() { LOG4CXX_DEBUG(logger(), "BoundaryManager::startup() : no element is measured yet."); }

void BoundaryManager::cleanup() {
    std::map<uint64_t, Registration> dropped;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        dropped.swap(registrations_);
    }
    LOG4CXX_DEBUG(logger(), "BoundaryManager::cleanup() : " << dropped.size() << " registrations released.");
}

int32_t BoundaryManager::registerEventHandler(IBoundaryEventHandler* handler,
                                              const std::vector<ACE_CString>& elementNames, uint64_t& handle) {
    if (handler == nullptr) return -1;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handle = ++lastHandle_;
    Registration registration;
    registration.elementNames = elementNames;
    for (size_t i = 0; i < elementNames.size(); ++i) registration.handlers.emplace_back(handler);
    registrations_[handle] = registration;
    return 0;
}

int32_t BoundaryManager::registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider,
                                              uint64_t& handle) {
    if (provider == nullptr) return -1;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    handle = ++lastHandle_;
    Registration registration;
    registration.elementNames.push_back(elementName);
    registration.provider = provider;
    registrations_[handle] = registration;
    return 0;
}

int32_t BoundaryManager::unregister(uint64_t handle) {
    Registration dropped;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = registrations_.find(handle);
        if (found == registrations_.end()) return -1;
        dropped = found->second;
        registrations_.erase(found);
    }
    return 0;
}

std::vector<Ref<IBoundaryEventHandler>> BoundaryManager::handlersOf(const ACE_CString& elementName) {
    std::vector<Ref<IBoundaryEventHandler>> handlers;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& entry : registrations_) {
        const std::vector<ACE_CString>& names = entry.second.elementNames;
        if (!entry.second.handlers.empty() && std::find(names.begin(), names.end(), elementName) != names.end())
            handlers.push_back(entry.second.handlers.front());
    }
    return handlers;
}

Ref<IBoundaryDataProvider> BoundaryManager::providerOf(const ACE_CString& elementName) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Ref<IBoundaryDataProvider> latest;
    for (const auto& entry : registrations_)
        if (entry.second.provider && entry.second.elementNames.front() == elementName) latest = entry.second.provider;
    return latest;
}

size_t BoundaryManager::raiseEvent(const ACE_CString& elementName, int32_t level) {
    const std::vector<Ref<IBoundaryEventHandler>> handlers = handlersOf(elementName);
    Ref<NamedElement> element(new NamedElement(elementName, providerOf(elementName)));
    for (const Ref<IBoundaryEventHandler>& handler : handlers) handler->onEventTriggered(level, element.get());
    LOG4CXX_DEBUG(logger(), "BoundaryManager::raiseEvent() : " << elementName.c_str() << " at level " << level
                                                                << " told " << handlers.size() << " handlers.");
    return handlers.size();
}

int32_t BoundaryManager::addElementDefinition(const BoundaryElementDefinition& definition) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    elementDefinitions_[definition.elementName] = definition;
    return 0;
}

int32_t BoundaryManager::addBoundaryDefinition(const BoundaryDefinition& definition) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    boundaryDefinitions_[definition.elementName] = definition;
    return 0;
}

int32_t BoundaryManager::addConfigValue(const ACE_CString& name, const ACE_CString& value) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    configValues_[name] = value;
    return 0;
}

int32_t BoundaryManager::reset() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    elementDefinitions_.clear();
    boundaryDefinitions_.clear();
    configValues_.clear();
    return 0;
}

size_t BoundaryManager::elementDefinitionCount() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return elementDefinitions_.size();
}

}  // namespace boundaryManager
