#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/BaseEnumItems.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/sessions/OutstandingFetchRequest.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

// The waiter of one queued fetch on its own.
namespace {

using kelo::InterfaceSmartPtr;
using kelo::OutstandingFetchRequest;

struct Request {
    explicit Request(uint32_t wanted, int32_t timeout = -1) {
        EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseEnumItems>(kelo::IID_IEnumItems, reinterpret_cast<void**>(&items)));
        OutstandingFetchRequest* made = new OutstandingFetchRequest(wanted, items.get(), timeout);
        *&request = made;
        made->init();
    }
    OutstandingFetchRequest* operator->() const { return request.get(); }
    int32_t count() {
        int32_t n = -1;
        items->getCount(&n);
        return n;
    }
    InterfaceSmartPtr<kelo::IEnumItems> items;
    InterfaceSmartPtr<OutstandingFetchRequest> request;
};

InterfaceSmartPtr<kelo::IObjectUnknown> anItem() {
    InterfaceSmartPtr<kelo::IEnumItems> item;
    EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseEnumItems>(kelo::IID_IEnumItems, reinterpret_cast<void**>(&item)));
    return InterfaceSmartPtr<kelo::IObjectUnknown>(item.get());
}

// init once; the count is only lowered; a satisfied request refuses more.
TEST(OutstandingFetchRequestTest, CountsAndRefusals) {
    Request r(2);
    EXPECT_EQ(static_cast<int32_t>(0x86004E3C), kelo_test::raisedBy([&] { r->init(); }).code);
    EXPECT_EQ("OutstandingFetchRequest.Already Init", kelo_test::raisedBy([&] { r->init(); }).description);
    r->adjustCount(5);
    EXPECT_EQ(2u, r->getCount());
    EXPECT_TRUE(r->addReply(1, anItem().get()));
    EXPECT_FALSE(r->isSatisfied());
    EXPECT_TRUE(r->addReply(2, anItem().get()));
    EXPECT_TRUE(r->isSatisfied());
    EXPECT_FALSE(r->addReply(3, anItem().get()));
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), r->getIds());
    r->signal();
    r->wait();
    EXPECT_EQ(2, r.count());

    Request big(3000000000u, 0);
    EXPECT_TRUE(big->shouldGetAllAvailable());
    big->adjustCount(1);
    EXPECT_EQ(1u, big->getCount());
    EXPECT_TRUE(big->addReply(4, anItem().get()));
    EXPECT_TRUE(big->isSatisfied());
}

// A time-out is no error: the request returns what it has and refuses
// more. A lost client ends the wait with 0x86004E70, logged at ERROR.
TEST(OutstandingFetchRequestTest, TimeOutAndDisconnection) {
    Request timed(3, 1);
    EXPECT_TRUE(timed->addReply(1, anItem().get()));
    timed->wait();
    EXPECT_EQ(1, timed.count());
    EXPECT_FALSE(timed->addReply(2, anItem().get()));

    Request lost(3);
    testing_util::LogCollector errors("api.base.OutstandingFetchRequest", log4cxx::Level::getError());
    std::future<kelo_test::ErrorView> waiting =
        std::async(std::launch::async, [&] { return kelo_test::raisedBy([&] { lost->wait(); }); });
    lost->reconnectFailed(nullptr, nullptr);
    const kelo_test::ErrorView error = waiting.get();
    EXPECT_EQ(static_cast<int32_t>(0x86004E70), error.code);
    EXPECT_NE(std::string::npos, error.description.find("fetchTaskOutput")) << error.description;
    EXPECT_TRUE(errors.contains("ERROR", error.description));
    int32_t count = 0;
    EXPECT_NE(0, lost.items->getCount(&count)) << "the enumerator stays empty";
}

}  // namespace
