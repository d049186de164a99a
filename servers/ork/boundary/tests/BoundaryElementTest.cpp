// An element's definitions, the level of its mean, its damping and the
// hysteresis of its level changes with the manager's reserve.
#include "servers/ork/boundary/BoundaryElement.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using boundary_test::boundaryDefinition;
using boundary_test::elementDefinition;
using boundary_test::LevelDriver;
using boundary_test::RecordingHandler;
using boundaryManager::BoundaryElement;
using boundaryManager::BoundaryManager;
using testing_util::LogCollector;

// Pins how an element turns readings into levels 1 to 5, how it refuses bad definitions and
// values, and how it behaves once a manager halts it. The plain cases use a managerless element
// from the fixture's helper and push values straight in, where a refusal arrives as a raised
// error. The cases about halts and handlers run a real manager instead, moved one collection tick
// at a time by a LevelDriver, and compare what the handlers heard with the log and the reserve.
class BoundaryElementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    // A defined element of its own (no manager: nothing here halts it).
    static Ref<BoundaryElement> element(const char* min, const char* max, const std::vector<const char*>& bounds,
                                        const char* dampening = "0") {
        Ref<BoundaryElement> made(new BoundaryElement("E", nullptr, nullptr));
        // The range has to come before the boundaries, because boundaries are checked against the
        // range in force and an undefined element has the range 0..0, which would refuse a 50.
        made->define(elementDefinition("E", min, max, dampening));
        made->define(boundaryDefinition("E", bounds));
        return made;
    }
    // The level returned is that of the mean, not of the value just given; the two agree only
    // while the damping is 0.
    static int32_t levelAfter(BoundaryElement& element, double value) {
        element.newValue(value);
        return element.getCurrentEvent();
    }
};

// A boundary belongs to the level it opens, so on the falling scale 50.0001 is still level 1 and
// 50 is level 2. The scale may run either way, as min and max decide. In the collapsed rows the
// level is one plus the boundaries reached: with 100, 100, 0, 0 a reading of 37 has reached two,
// which gives 3.
TEST_F(BoundaryElementTest, TheMeanFallsIntoTheLevelOfItsRange) {
    struct Case {
        const char* min;
        const char* max;
        std::vector<const char*> bounds;
        std::vector<std::pair<double, int32_t>> readings;
    };
    const Case cases[] = {
        {"100", "0", {"50", "40", "25", "15"}, {{100, 1}, {50.0001, 1}, {50, 2}, {40, 3}, {25, 4}, {15, 5}, {0, 5}}},
        {"0", "100", {"50", "60", "75", "85"}, {{49.9, 1}, {50, 2}, {85, 5}, {100, 5}}},
        // Collapsed boundaries put any reading above 0 at one level.
        {"100", "0", {"0", "0", "0", "0"}, {{1, 1}, {37, 1}, {100, 1}}},
        {"100", "0", {"100", "0", "0", "0"}, {{1, 2}, {37, 2}, {100, 2}}},
        {"100", "0", {"100", "100", "0", "0"}, {{1, 3}, {37, 3}, {100, 3}}},
        {"100", "0", {"100", "100", "100", "0"}, {{1, 4}, {37, 4}, {100, 4}}},
        {"100", "0", {"100", "100", "100", "100"}, {{1, 5}, {37, 5}, {100, 5}}},
    };
    for (const Case& c : cases) {
        // A new element for each row keeps the samples of one row out of the next.
        Ref<BoundaryElement> e = element(c.min, c.max, c.bounds);
        for (const auto& reading : c.readings)
            EXPECT_EQ(reading.second, levelAfter(*e, reading.first))
                << c.min << ".." << c.max << " " << testing::PrintToString(c.bounds) << " at " << reading.first;
    }
}

TEST_F(BoundaryElementTest, BadDefinitionsAndValuesAreRefusedWithTheirArguments) {
    struct Case {
        const char* what;
        std::function<void(BoundaryElement&)> call;
        int32_t code;
        std::vector<std::string> arguments;
    };
    // The argument lists are compared in order, and that order differs from one code to another.
    // In the out-of-order row the scale falls from 100 to 0, so a first boundary of 30 would be
    // reached after the second one at 40; equal neighbours are accepted, as the collapsed rows of
    // the test before show.
    const Case cases[] = {
        {"a value beyond min", [](BoundaryElement& e) { e.newValue(100.5); }, code(0xB4005036), {"100.5", "E"}},
        {"a missing event",
         [](BoundaryElement& e) { e.define(boundaryDefinition("E", {"50", "40", nullptr, "15"})); },
         code(0xB400502D), {"E", "BEV_CRITICAL"}},
        {"a boundary beyond the range",
         [](BoundaryElement& e) { e.define(boundaryDefinition("E", {"101", "40", "25", "15"})); },
         code(0xB400503F), {"101", "BEV_PROACTIVE", "E"}},
        {"boundaries out of order",
         [](BoundaryElement& e) { e.define(boundaryDefinition("E", {"30", "40", "25", "15"})); },
         code(0xB4005040), {"E", "30", "BEV_PROACTIVE"}},
        {"no maxValue", [](BoundaryElement& e) { e.define(elementDefinition("E", "100", nullptr)); },
         code(0xB400502A), {"maxValue"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid element, whose state is probed after the refusal with 45,
        // between 50 and 40 and so level 2. Had the 30 of the out-of-order row been taken over, 45
        // would no longer reach the first boundary.
        Ref<BoundaryElement> e = element("100", "0", {"50", "40", "25", "15"});
        const RaisedError raised = raisedBy([&] { c.call(*e); });
        EXPECT_EQ(c.code, raised.code) << c.what;
        EXPECT_EQ(c.arguments, raised.arguments) << c.what;
        // The old range and boundaries stay in force.
        EXPECT_EQ(2, levelAfter(*e, 45)) << c.what;
    }
}

// Without a factor the mean covers three samples that all start at min, 100. Readings of 40 then
// give (100 + 100 + 40) / 3 = 80, next 60, next 40, hence levels 1, 1, 3. With the factor 0 the
// first 40 is the whole mean and gives 3 at once.
TEST_F(BoundaryElementTest, TheDampingFactorSetsHowManyValuesTheMeanCovers) {
    struct Case {
        const char* what;
        const char* factor;
        std::vector<int32_t> levels;  // after each of three readings of 40
        bool warned;
    };
    const Case cases[] = {
        {"0: the newest value alone", "0", {3, 3, 3}, false},
        {"none: three values, starting from three copies of min", nullptr, {1, 1, 3}, false},
        {"negative: counts as 0", "-4", {3, 3, 3}, true},
    };
    for (const Case& c : cases) {
        // The collector has to exist before the element is made, since the warning about a
        // negative factor comes while the definition is taken in.
        LogCollector warnings("kelo.common.BoundaryElement", log4cxx::Level::getWarn());
        Ref<BoundaryElement> e = element("100", "0", {"50", "40", "25", "15"}, c.factor);
        std::vector<int32_t> levels;
        for (int i = 0; i < 3; ++i) levels.push_back(levelAfter(*e, 40));
        EXPECT_EQ(c.levels, levels) << c.what;
        EXPECT_EQ(c.warned, warnings.contains("WARN", "dampenningFactor -4 of element E")) << c.what;
    }
}

// The factor is the largest signed 64-bit number, so storage for that many samples cannot be
// allocated. The redefinition must fail before it touches the samples already held, which is why
// the reading of 42 has to survive it.
TEST_F(BoundaryElementTest, ARingThatCannotBeHadFailsTheDefinitionAndKeepsTheOldSamples) {
    BoundaryManager manager;
    manager.init("T");
    ASSERT_EQ(0, manager.addElementDefinition(elementDefinition("E", "100", "0")));
    Ref<boundaryManager::IBoundaryElement> e;
    ASSERT_EQ(0, manager.getElementDefinition("E", e));
    // The manager is never started and has no provider here, so the sample is pushed in by hand
    // through the concrete class.
    dynamic_cast<BoundaryElement&>(*e).newValue(42);
    EXPECT_EQ(code(0x81000001), manager.addElementDefinition(elementDefinition("E", "100", "0", "9223372036854775807")));
    double current = 0;
    EXPECT_EQ(0, e->getCurrent(&current));
    EXPECT_EQ(42, current);
}

TEST_F(BoundaryElementTest, GettersFillTheirPlaceOrRefuseANullOne) {
    Ref<BoundaryElement> e = element("100", "0", {"50", "40", "25", "15"});
    boundaryManager::BoundaryElementDefinition withMax = elementDefinition("E", "100", "0");
    withMax.additionalValues["VirtualAddressMax"] = "2048";
    e->define(withMax);
    e->newValue(33);
    ACE_CString text;
    double figure = -1;
    EXPECT_EQ(0, e->getName(&text));
    EXPECT_STREQ("E", text.c_str());
    EXPECT_EQ(0, e->getMin(&figure));
    EXPECT_EQ(100, figure);
    EXPECT_EQ(0, e->getMax(&figure));
    EXPECT_EQ(0, figure);
    EXPECT_EQ(0, e->getCurrent(&figure));
    EXPECT_EQ(33, figure);
    EXPECT_EQ(0, e->getConfigString("VirtualAddressMax", &text));
    EXPECT_STREQ("2048", text.c_str());
    // The definition did carry a dampenningFactor, as elementDefinition adds one by default, yet
    // the element does not offer it as a configuration string; VirtualAddressMax from the same map
    // is offered.
    EXPECT_EQ(code(0xB400502C), e->getConfigString("dampenningFactor", &text));
    EXPECT_EQ((std::vector<std::string>{"dampenningFactor", "E"}), lastError().arguments);

    LogCollector errors("kelo.common.BoundaryElement", log4cxx::Level::getError());
    // The cast selects the pointer overload, the one that can be handed a null.
    EXPECT_EQ(code(0xB400502B), e->getCurrent(static_cast<double*>(nullptr)));
    EXPECT_EQ(std::vector<std::string>{"BoundaryElement::getCurrent.value"}, lastError().arguments);
    EXPECT_EQ(code(0xB400502B), e->getName(static_cast<ACE_CString*>(nullptr)));
    EXPECT_TRUE(errors.contains("ERROR", "BoundaryElement::getName invalid pointer encountered"));
}

TEST_F(BoundaryElementTest, AHaltedElementReportsNeitherCriticalNorHaltUntilItFallsToSevere) {
    BoundaryManager manager;
    manager.init("T");
    manager.startup();
    const size_t reserve = manager.reservedBlockSize();
    ASSERT_EQ(4500u, reserve);
    // The driver switches the manager's own data collection off, so levels move only when drive()
    // runs a tick. It is declared after the manager and therefore destroyed first, while its
    // reference is still valid.
    LevelDriver driver(manager, {"E"});
    Ref<RecordingHandler> handler(new RecordingHandler());
    uint64_t handle = 0;
    ASSERT_EQ(0, manager.registerEventHandler(handler.get(), {"E"}, handle));
    LogCollector info("kelo.common.BoundaryElement", log4cxx::Level::getInfo());
    std::vector<size_t> reserves;
    // The opening 1 repeats the level told at registration and stays silent. The 5 halts and drops
    // the reserve to 0; the 4 and the second 5 are swallowed while halted; the 3 resumes, brings
    // the reserve back and is told, as is the last 1.
    for (int32_t level : {1, 3, 5, 4, 5, 3, 1}) {
        driver.drive("E", level);
        reserves.push_back(manager.reservedBlockSize());
    }
    // The first entry is the level told at registration.
    EXPECT_EQ((std::vector<int32_t>{1, 3, 5, 3, 1}), handler->levels());
    EXPECT_EQ((std::vector<size_t>{reserve, reserve, 0, 0, 0, reserve, reserve}), reserves);
    const std::vector<std::string> lines = info.messagesAt("INFO");
    // The two lines are the halt and the resume, in that order; the assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(vor::formatMessage(20539, "E"), ACE_CString(lines[0].c_str()));
    EXPECT_EQ(vor::formatMessage(20545, "E"), ACE_CString(lines[1].c_str()));
    manager.cleanup();
}

// A handler that fails a level is given it again at every evaluation until
// it takes it, though the level did not change: the level told when it
// registered on an element already at severe, a change, and a halt that the
// hysteresis then keeps quiet. A handler that took its level hears nothing new.
TEST_F(BoundaryElementTest, ALevelAHandlerRefusedIsGivenAgainUntilItIsTaken) {
    BoundaryManager manager;
    manager.init("T");
    manager.startup();
    LevelDriver driver(manager, {"E"});
    driver.drive("E", 3);
    Ref<RecordingHandler> refusing(new RecordingHandler()), steady(new RecordingHandler());
    // Set before registration, so the level 3 told while registering is already refused, though
    // the registration itself still answers 0. Together with one refused tick and one accepted
    // tick that makes the three 3s expected below.
    refusing->result = -1;
    LogCollector info("kelo.common.BoundaryElement", log4cxx::Level::getInfo());
    uint64_t handle = 0;
    ASSERT_EQ(0, manager.registerEventHandler(steady.get(), {"E"}, handle));
    ASSERT_EQ(0, manager.registerEventHandler(refusing.get(), {"E"}, handle));
    // Unchanged at 3: refused again, then taken, then nothing more.
    for (int32_t result : {-1, 0, 0}) {
        refusing->result = result;
        driver.drive("E", 3);
    }
    EXPECT_EQ((std::vector<int32_t>{3, 3, 3}), refusing->levels());
    // The halt is refused; at 4 the hysteresis tells no one but the handler
    // that still lacks the halt.
    refusing->result = -1;
    // The refused level is repeated as it was, not as the reading now stands: the ticks at 4 offer
    // 5 again, first refused and then taken, which gives 5, 5, 5.
    driver.drive("E", 5);
    for (int32_t result : {-1, 0, 0}) {
        refusing->result = result;
        driver.drive("E", 4);
    }
    EXPECT_EQ((std::vector<int32_t>{3, 3, 3, 5, 5, 5}), refusing->levels());
    EXPECT_EQ((std::vector<int32_t>{3, 5}), steady->levels());
    const std::vector<std::string> lines = info.messagesAt("INFO");
    // Four refusals are logged: at registration, at the first tick at 3, at the halt and at the
    // first tick at 4. The handler sets no last error when it fails, hence the text about missing
    // details.
    EXPECT_EQ(4, std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.find("no further details available") != std::string::npos;
              }));
    manager.cleanup();
}

}  // namespace
