#ifndef SERVERS_ORK_BOUNDARY_TESTS_BOUNDARYTESTDOUBLES_H
#define SERVERS_ORK_BOUNDARY_TESTS_BOUNDARYTESTDOUBLES_H

// Doubles of the boundary manager's clients, and a driver that moves real
// elements of a real manager to chosen levels through scripted providers.

#include "servers/ork/boundary/BoundaryManager.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace boundary_test {

using boundaryManager::BoundaryDefinition;
using boundaryManager::BoundaryElementDefinition;
using boundaryManager::BoundaryManager;
using boundaryManager::IBoundaryElement;
using boundaryManager::IBoundaryManager;

// An element with a fixed name and current value, for a handler tested alone.
class NamedElement : public IBoundaryElement {
public:
    explicit NamedElement(const char* name, double current = 0, int32_t result = 0)
        : name_(name), current_(current), result_(result) {}
    using IBoundaryElement::getCurrent;
    using IBoundaryElement::getName;
    int32_t getName(ACE_CString* name) override {
        if (name) *name = name_;
        return result_;
    }
    int32_t getMin(double* value) override { return fill(value, 0); }
    int32_t getMax(double* value) override { return fill(value, 0); }
    int32_t getCurrent(double* value) override { return fill(value, current_); }
    int32_t getConfigString(const ACE_CString&, ACE_CString*) override { return -1; }

private:
    int32_t fill(double* value, double figure) {
        if (value) *value = figure;
        return result_;
    }
    ACE_CString name_;
    double current_;
    int32_t result_;
};

// Answers each collection with the result and value last set; counts the
// calls and runs `during` inside each one.
class ScriptedProvider : public boundaryManager::defDataProvider {
public:
    void set(double value, int32_t result = 0) {
        std::lock_guard<std::mutex> guard(lock_);
        value_ = value;
        result_ = result;
    }
    int32_t collectData(IBoundaryElement*, double* value) override {
        ++calls;
        if (during) during();
        std::lock_guard<std::mutex> guard(lock_);
        if (result_ == 0) *value = value_;
        return result_;
    }
    std::atomic<int> calls{0};
    std::function<void()> during;

private:
    std::mutex lock_;
    double value_ = 100;
    int32_t result_ = 0;
};

// Records every level told, with the element's name, and every shutdown
// signal; answers `result` (setting `failure` as the last error first when
// one is given).
class RecordingHandler : public boundaryManager::defBoundaryEventHandler {
public:
    int32_t onEventTriggered(int32_t event, IBoundaryElement* element) override {
        ACE_CString name;
        element->getName(name);
        {
            std::lock_guard<std::mutex> guard(lock_);
            events_.emplace_back(name.c_str(), event);
        }
        if (failure) vor::setLastError(new VorErrorInfo(failure, "Handler.cpp:1", "", "", vor::ArgList{"x"}));
        return result;
    }
    int32_t onSignalShutdown(IBoundaryManager* manager) override {
        ++shutdowns;
        return onShutdown ? onShutdown(manager) : 0;
    }
    // The levels told, in order.
    std::vector<int32_t> levels() const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<int32_t> found;
        for (const auto& event : events_) found.push_back(event.second);
        return found;
    }
    std::vector<std::pair<std::string, int32_t>> events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    int32_t result = 0;
    int32_t failure = 0;
    std::atomic<int> shutdowns{0};
    std::function<int32_t(IBoundaryManager*)> onShutdown;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, int32_t>> events_;
};

inline BoundaryElementDefinition elementDefinition(const std::string& name, const char* min, const char* max,
                                                   const char* dampening = "0") {
    BoundaryElementDefinition definition;
    definition.elementName = name.c_str();
    if (min) definition.values["minValue"] = min;
    if (max) definition.values["maxValue"] = max;
    if (dampening) definition.additionalValues["dampenningFactor"] = dampening;
    return definition;
}

inline BoundaryDefinition boundaryDefinition(const std::string& name, const std::vector<const char*>& values) {
    static const char* const EVENTS[] = {"BEV_PROACTIVE", "BEV_SEVERE", "BEV_CRITICAL", "BEV_HALT"};
    BoundaryDefinition definition;
    definition.elementName = name.c_str();
    for (size_t i = 0; i < values.size() && i < 4; ++i)
        if (values[i]) definition.events[EVENTS[i]] = values[i];
    return definition;
}

// The process's manager, initialised once (never started).
inline BoundaryManager* processManager() {
    static const bool initialised = [] {
        try {
            BoundaryManager::instance()->init("ORK");
        } catch (VorException* e) {
            // Already initialised by someone else in this process.
            delete e->getErrorInfo();
            delete e;
        }
        return true;
    }();
    (void)initialised;
    return BoundaryManager::instance();
}

// On the scale 100 to 0 with the boundaries 50, 40, 25, 15 and no damping,
// the reading that gives each level 1 to 5.
inline double readingFor(int32_t level) {
    static const double READINGS[] = {100, 100, 45, 30, 20, 10};
    return level >= 1 && level <= 5 ? READINGS[level] : 100;
}

// Defines the named elements of an initialised manager (scale 100 to 0,
// boundaries 50, 40, 25, 15, no damping), registers a scripted provider for
// each and moves them to chosen levels, one collection tick per move.
class LevelDriver {
public:
    LevelDriver(BoundaryManager& manager, const std::vector<std::string>& names) : manager_(manager) {
        EXPECT_EQ(0, manager_.addConfigValue("disableDataCollection", "true"));
        for (const std::string& name : names) {
            EXPECT_EQ(0, manager_.addElementDefinition(elementDefinition(name, "100", "0")));
            EXPECT_EQ(0, manager_.addBoundaryDefinition(boundaryDefinition(name, {"50", "40", "25", "15"})));
            Ref<ScriptedProvider> provider(new ScriptedProvider());
            uint64_t handle = 0;
            EXPECT_EQ(0, manager_.registerDataProvider(name.c_str(), provider.get(), handle)) << name;
            providers_[name] = {provider, handle};
        }
    }
    ~LevelDriver() {
        for (auto& entry : providers_) manager_.unregister(entry.second.second);
    }
    // Sets the element's reading for the level and runs one tick.
    void drive(const std::string& name, int32_t level) {
        providers_.at(name).first->set(readingFor(level));
        manager_.scheduleDataCollection();
    }

private:
    BoundaryManager& manager_;
    std::map<std::string, std::pair<Ref<ScriptedProvider>, uint64_t>> providers_;
};

// Runs the body in a forked child and answers its exit status (the body's
// result), or -1 when the child did not exit normally.
inline int inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace boundary_test

#endif
