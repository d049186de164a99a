#ifndef SERVERS_LUM_TESTS_HANDLEFIXTURE_H
#define SERVERS_LUM_TESTS_HANDLEFIXTURE_H

#include "servers/lum/tests/orks/LifecycleDoubles.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Session-manager handles over the fake orchestration library, with the
// resource manager giving slots back and asking for them at once (no
// housekeeping interval), recording client connects, manager links and
// registry. Each handle belongs to a new application app<n> with consumer
// /sm/<n>, so no two handles share orchestration state.
namespace lum_test {

// How a handle is set up before an event: its flags, by letter ("p"
// preStart, "w" workloadPending, "u" consumer not wanted, "r" slot
// reusable, "n" no manager link), the attributes of its profile's ORK
// element and its osType elements.
struct HandleSetup {
    std::string flags;
    std::string orkAttributes = "startUpTimeout=\"60\"";
    std::string osTypes = "<osType name=\"Linux64\" startCmd=\"/stack/bin/ork\"/>";
};

class HandleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    // Stops every handle's timer and waits for a time-out under way, so no
    // timer outlives its test.
    void TearDown() override;

    // A handle put straight into the state, as the machine would have left
    // it: the consumer registered (but in Consumer Not Registered), from
    // Resource Allocated on a slot on host h1 of allocation a<n>, from
    // Starting on with container c<n>, from Pinging on (and in Shutting
    // down) a link to pid 4711 at "h1:5000"; registration URL
    // "lumhost:7000". The calls made to set it up are not in linkCallsSince.
    Ref<Ork> handleIn(OrkState* state, const HandleSetup& setup = HandleSetup());
    // The resource-link calls made since the last handleIn (linkCalls).
    std::vector<std::string> linkCallsSince();

    testing_util::FakeRud rud;
    RecordingConnectionFactory connections;
    RecordingRegistry registry;
    std::vector<Ref<Ork>> handles;
    size_t traceMark = 0;
};

}  // namespace lum_test

#endif
