#ifndef SDK_CPP_TESTS_FAILINGSERVICETEXT_H
#define SDK_CPP_TESTS_FAILINGSERVICETEXT_H

// What the test service (TestService.cpp) raises for every task under
// --refuse, and what its clients must be told.
#define FAILING_SERVICE_TEXT "the ledger refused entry 17: balance below zero"
#define FAILING_SERVICE_CODE 4711

#endif
