// The element's definitions, its samples and their level, and the level
// change with its hysteresis.
#include "servers/ork/boundary/BoundaryElement.h"

#include "servers/ork/boundary/BoundaryErrors.h"
#include "servers/ork/boundary/BoundarySupport.h"
#include "base/VorLogger.h"

#include <cerrno>
#include <cstdlib>

namespace boundaryManager {

using boundary_support::LockHold;
using boundary_support::messageText;
using boundary_support::numberText;
using boundary_support::Trace;

namespace {

// Turns samples into a level from 1 to 5 and reports its changes. One define sets the range and
// the ring of samples, the other cuts that range into five levels, so the range has to come first.
// newValue writes into the ring, getCurrentEvent maps the mean of the ring to a level, and
// triggerEvent compares that level with lastLevel_ to decide who is told and whether the manager's
// reserve is released or taken back. The methods call each other with the element's lock held,
// which works because it is recursive.
const char* const BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK = "BoundaryElement.elementLock";
// In rising order: entry i is the boundary where level i + 2 begins, so the first one starts
// BEV_PROACTIVE. BEV_NORMAL has no entry because it starts at min.
const char* const EVENT_NAMES[] = {"BEV_PROACTIVE", "BEV_SEVERE", "BEV_CRITICAL", "BEV_HALT"};
// Without "dampenningFactor" the mean runs over three values.
const uint64_t DEFAULT_SAMPLES = 3;

VOR_LOGGER_REF(boundaryElementLevelsLogger, "kelo.common.BoundaryElement")

// Text that is not a number reads 0, as the C library's conversions read it.
double numberOf(const ACE_CString& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace

// Here a is the end nearer min and b the end nearer max, both included. With min 100 and max 0 the
// element is descending, and 30 passes as 0 <= 30 <= 100. A NaN fails every comparison and is
// rejected.
bool BoundaryElement::isValueInRange(double value, double a, double b) const {
    return descending_ ? (b <= value && value <= a) : (a <= value && value <= b);
}

// Same direction rule as isValueInRange, but each end may be left out. On a descending element a
// range from 30 to 20 without its far end holds 30 and 21 but not 20.
bool BoundaryElement::holds(const BoundaryRange& range, double mean) const {
    if (descending_)
        return (range.fromInclusive ? mean <= range.from : mean < range.from) &&
               (range.toInclusive ? mean >= range.to : mean > range.to);
    return (range.fromInclusive ? range.from <= mean : range.from < mean) &&
           (range.toInclusive ? mean <= range.to : mean < range.to);
}

// The factor counts the older values kept beside the newest: "4" gives 5 samples, "0" gives 1, and
// text that is not a number reads 0 and also gives 1.
uint64_t BoundaryElement::sampleCount(const TextMap& additional) const {
    auto factor = additional.find("dampenningFactor");
    if (factor == additional.end()) return DEFAULT_SAMPLES;
    const long long value = std::strtoll(factor->second.c_str(), nullptr, 10);
    if (value < 0) {
        // A ring needs one sample at least: the newest value alone.
        LOG4CXX_WARN(boundaryElementLevelsLogger(), "BoundaryElement::define the dampenningFactor " << factor->second.c_str()
                                                                              << " of element " << name_.c_str()
                                                                              << " is negative and counts as 0");
        return 1;
    }
    // Converted before adding 1, so the largest long long does not overflow.
    return static_cast<uint64_t>(value) + 1;
}

void BoundaryElement::define(const BoundaryElementDefinition& definition) {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::define");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    defined_ = false;
    auto value = [&](const char* key) {
        auto found = definition.values.find(key);
        if (found == definition.values.end())
            vor::throwError(boundary_error::DEFINITION_VALUE_MISSING, "", VOR_LOCATION, vor::ArgList{key});
        return numberOf(found->second);
    };
    const double min = value("minValue");
    const double max = value("maxValue");
    const uint64_t count = sampleCount(definition.additionalValues);
    // Compared while still 64 bits wide, because the cast to size_t below could cut the count on a
    // platform with a narrower size_t.
    if (count > std::vector<double>().max_size())
        throw std::length_error("BoundaryElement::define: too many samples for " + std::string(name_.c_str()));
    // A ring that cannot be had fails here, before anything is replaced.
    std::vector<double> ring(static_cast<size_t>(count), min);

    min_ = min;
    max_ = max;
    descending_ = max < min;
    // From here the old samples are gone. The new ring is full of min, so the mean climbs step by
    // step: with min 0 and three samples, a first value of 90 gives a mean of 30.
    samples_.swap(ring);
    newest_ = 0;
    auto addressMax = definition.additionalValues.find("VirtualAddressMax");
    if (addressMax != definition.additionalValues.end()) config_["VirtualAddressMax"] = addressMax->second;
    defined_ = true;
    recomputeActivity();
}

// Checks against min_ and max_, so the range must be defined before. Until then both are 0 and no
// boundary but 0 passes.
void BoundaryElement::define(const BoundaryDefinition& definition) {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::define");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    boundaryDefined_ = false;
    double bounds[4];
    for (int i = 0; i < 4; ++i) {
        auto found = definition.events.find(EVENT_NAMES[i]);
        if (found == definition.events.end())
            vor::throwError(boundary_error::BOUNDARY_EVENT_MISSING, "", VOR_LOCATION,
                            vor::ArgList{name_, EVENT_NAMES[i]});
        bounds[i] = numberOf(found->second);
        // Tested before the order, so a boundary outside min..max is reported as such and not as a
        // wrong order.
        if (!isValueInRange(bounds[i], min_, max_))
            vor::throwError(boundary_error::BOUNDARY_OUT_OF_RANGE, "", VOR_LOCATION,
                            vor::ArgList{numberText(bounds[i]), EVENT_NAMES[i], name_});
    }
    // Each boundary lies between its neighbours; equal ones pass.
    for (int i = 0; i < 4; ++i) {
        // With 0..100 and boundaries 50, 80, 70, 90 the second one fails: 80 is not within 50..70,
        // so the error names 80 and BEV_SEVERE.
        const double below = i == 0 ? min_ : bounds[i - 1];
        const double above = i == 3 ? max_ : bounds[i + 1];
        if (!isValueInRange(bounds[i], below, above))
            vor::throwError(boundary_error::BOUNDARY_OUT_OF_ORDER, "", VOR_LOCATION,
                            vor::ArgList{name_, numberText(bounds[i]), EVENT_NAMES[i]});
    }
    // Each range owns its start and leaves its end to the next, so a mean on a boundary has the
    // higher level; the last range also owns max. Two equal boundaries make an empty range: with
    // 50, 70, 70, 90 a mean of 70 is BEV_CRITICAL and BEV_SEVERE is never reached.
    ranges_ = {{BEV_NORMAL, min_, true, bounds[0], false},
               {BEV_PROACTIVE, bounds[0], true, bounds[1], false},
               {BEV_SEVERE, bounds[1], true, bounds[2], false},
               {BEV_CRITICAL, bounds[2], true, bounds[3], false},
               {BEV_HALT, bounds[3], true, max_, true}};
    boundaryDefined_ = true;
    recomputeActivity();
}

void BoundaryElement::newValue(double value) {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::newValue");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    if (!isValueInRange(value, min_, max_))
        vor::throwError(boundary_error::VALUE_OUT_OF_RANGE, "", VOR_LOCATION, vor::ArgList{numberText(value), name_});
    // Before the first definition there is no ring, and the modulo below would divide by zero.
    if (samples_.empty()) return;
    // Moves on first and then writes, so newest_ stays on the last value written and the oldest is
    // overwritten. In a ring of three, index 2 is followed by 0.
    newest_ = (newest_ + 1) % samples_.size();
    samples_[newest_] = value;
}

int32_t BoundaryElement::getCurrentEvent() {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::getCurrentEvent");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    double mean = 0;
    if (!samples_.empty()) {
        // Each sample is scaled before it is added, so large samples do not overflow the sum: two
        // of 1.5e308 add up as 0.75e308 each.
        const double share = 1.0 / static_cast<double>(samples_.size());
        for (double sample : samples_) mean += sample * share;
    }
    // Without boundaries ranges_ is empty and the call ends in MEAN_IN_NO_RANGE.
    for (const BoundaryRange& range : ranges_) {
        if (!holds(range, mean)) continue;
        LOG4CXX_DEBUG(boundaryElementLevelsLogger(), "BoundaryElement::getCurrentEvent -> Average for [" << name_.c_str()
                                    << "] calculated as " << mean << " - mapping to (" << levelName(range.level)
                                    << ")");
        return range.level;
    }
    vor::throwError(boundary_error::MEAN_IN_NO_RANGE, "", VOR_LOCATION, vor::ArgList{name_, numberText(mean)});
}

void BoundaryElement::triggerEvent() {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::triggerEvent");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    const int32_t level = getCurrentEvent();
    // Once halted, neither 4 nor 5 is reported again.
    const bool suppressed = halted_ && (level == BEV_CRITICAL || level == BEV_HALT);
    // A copy whose Refs keep the handlers alive while they are called, even if they unregister.
    std::vector<std::pair<uint64_t, Ref<IBoundaryEventHandler>>> told;
    if (suppressed || level == lastLevel_) {
        // Only those that refused the element's level hear it again.
        for (const auto& entry : handlers_)
            if (entry.second.refused) told.emplace_back(entry.first, entry.second.handler);
        // Repeats lastLevel_, not the level just computed: when a halted element is back at 4, a
        // handler that refused 5 hears 5 again.
        tell(lastLevel_, told);
        // lastLevel_ keeps its value here. It must stay at BEV_HALT through a suppressed 4, or the
        // later fall to 3 would not take the resume branch below.
        return;
    }
    for (const auto& entry : handlers_) told.emplace_back(entry.first, entry.second.handler);
    tell(level, told);
    LOG4CXX_DEBUG(boundaryElementLevelsLogger(), "BoundaryElement::triggerEvent -> Boundary Event (" << levelName(level)
                                                                               << ") triggered for element "
                                                                               << name_.c_str());
    if (level == BEV_HALT) {
        halted_ = true;
        LOG4CXX_INFO(boundaryElementLevelsLogger(), messageText(boundary_error::MSG_ELEMENT_HALTED, vor::ArgList{name_}).c_str());
        reserve_->releaseReservedMemory();
    } else if (lastLevel_ == BEV_HALT) {
        // The level is 3 or below here, as 4 is suppressed while halted_ is set. For levels 5, 4,
        // 3 the handlers hear 5 and 3, and the reserve is taken again at 3.
        halted_ = false;
        LOG4CXX_INFO(boundaryElementLevelsLogger(), messageText(boundary_error::MSG_ELEMENT_RESUMED, vor::ArgList{name_}).c_str());
        reserve_->acquireReservedMemory();
    }
    // Set last, because the branch above needs the previous level.
    lastLevel_ = level;
}

void BoundaryElement::setAllSamples(double value) {
    newest_ = 0;
    for (double& sample : samples_) sample = value;
}

void BoundaryElement::halt() {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::halt");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    // The whole ring is filled, since one sample would be averaged away: a single 100 among three
    // samples at 0 gives a mean of about 33.
    setAllSamples(max_);
    triggerEvent();
}

void BoundaryElement::resume() {
    Trace trace(boundaryElementLevelsLogger(), "BoundaryElement::resume");
    LockHold hold(lock_, BOUNDARY_ELEMENT_LEVELS_ELEMENT_LOCK);
    // Clears the high samples at once, so the element need not wait for enough low values to push
    // them out of the ring.
    setAllSamples(min_);
    triggerEvent();
}

}  // namespace boundaryManager
