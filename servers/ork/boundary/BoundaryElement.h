#ifndef SERVERS_ORK_BOUNDARY_BOUNDARYELEMENT_H
#define SERVERS_ORK_BOUNDARY_BOUNDARYELEMENT_H

#include "servers/ork/boundary/IBoundaryManager.h"
#include "profile/IBoundaryManagerConfig.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <vector>

namespace boundaryManager {

// One measured quantity: its range and boundaries, its last few values, its
// provider and its handlers. The mean of the values falls into one of five
// levels; a change of level is told to every handler. Reaching level 5
// gives the manager's reserve back and halts the element, which then
// reports neither 4 nor 5 until its level falls to 3 or below, when it
// takes the reserve again. Active once defined, bounded and provided.
//
// The operations below the getters raise a VorException on failure and are
// called with the manager's lock held.
class BoundaryElement : public IBoundaryElement {
public:
    enum Level { BEV_UNDEFINED = 0, BEV_NORMAL, BEV_PROACTIVE, BEV_SEVERE, BEV_CRITICAL, BEV_HALT };
    // "BEV_NORMAL" ... "BEV_HALT", "BEV_UNDEFINED" for anything else.
    static const char* levelName(int32_t level);

    BoundaryElement(const ACE_CString& name, IBoundaryManager* manager, IBoundaryManagerMisc* reserve);

    using IBoundaryElement::getCurrent;
    using IBoundaryElement::getName;
    int32_t getName(ACE_CString* name) override;
    int32_t getMin(double* value) override;
    int32_t getMax(double* value) override;
    int32_t getCurrent(double* value) override;
    int32_t getConfigString(const ACE_CString& key, ACE_CString* value) override;

    // Range and sample count; a failed definition keeps the old ones.
    void define(const BoundaryElementDefinition& definition);
    // The five ranges; a failed definition keeps the old ones.
    void define(const BoundaryDefinition& definition);
    // Adds a sample in min..max.
    void newValue(double value);
    // The level of the mean of the samples.
    int32_t getCurrentEvent();
    // Tells the handlers when the level changed (see above).
    void triggerEvent();

    void registerHandler(IBoundaryEventHandler* handler, uint64_t handle);
    void unregisterHandler(uint64_t handle);
    void registerProvider(IBoundaryDataProvider* provider);
    void unregisterProvider();
    void unregisterPublisher();
    Ref<IBoundaryDataProvider> getDataProvider();
    bool isActive();
    // Every sample to max (halt) or min (resume), then the level change.
    void halt();
    void resume();
    // The provider, then each handler in handle order, hears of the shutdown.
    void signalShutdown();

private:
    struct BoundaryRange {
        int32_t level;
        double from;
        bool fromInclusive;
        double to;
        bool toInclusive;
    };
    struct HandlerEntry {
        Ref<IBoundaryEventHandler> handler;
        bool signalled;
        // The handler failed the last level it was given: an unchanged level
        // does not reach it again by itself, so the next evaluation repeats it.
        bool refused;
    };

    bool isValueInRange(double value, double a, double b) const;
    bool holds(const BoundaryRange& range, double mean) const;
    void recomputeActivity();
    void setAllSamples(double value);
    // False when the handler failed the level.
    bool triggerSpecific(int32_t level, uint64_t handle, IBoundaryEventHandler* handler);
    // Gives the level to each of the handlers (a copy: a handler may
    // unregister itself or others while it is told) and keeps who refused it.
    void tell(int32_t level, const std::vector<std::pair<uint64_t, Ref<IBoundaryEventHandler>>>& handlers);
    // Reads the sample count of "dampenningFactor" (a negative one counts as 0).
    uint64_t sampleCount(const TextMap& additional) const;

    const ACE_CString name_;
    IBoundaryManager* const manager_;
    IBoundaryManagerMisc* const reserve_;
    ACE_Recursive_Thread_Mutex lock_;

    double min_ = 0;
    double max_ = 0;
    bool descending_ = false;
    std::vector<double> samples_;
    size_t newest_ = 0;
    TextMap config_;
    std::vector<BoundaryRange> ranges_;
    Ref<IBoundaryDataProvider> provider_;
    Ref<IBoundaryDataPublisher> publisher_;
    bool defined_ = false;
    bool boundaryDefined_ = false;
    bool active_ = false;
    bool halted_ = false;
    int32_t lastLevel_ = BEV_UNDEFINED;
    std::map<uint64_t, HandlerEntry> handlers_;
};

}  // namespace boundaryManager

#endif
