/*
 * Checks the enumerator over reference-counted objects: order, skipping, cloning, refusals, and
 * who keeps the items alive. The fixture makes an enumerator that alone holds its new items, and
 * the tests step through it with next, which turns the pointer received into the index at which
 * the item was made. Destroyed items are counted in itemsGone, so releasing enumerators and kept
 * items one by one shows when the last reference goes. From getNext and skip, 0 means that there
 * was something to stand on and 1 that the end is reached.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/BaseEnumItems.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

using kelo::BaseEnumItems;
using kelo::IEnumItems;
using kelo::IObjectUnknown;
using kelo::InterfaceSmartPtr;

namespace {

// Kept outside the items so that it can be read when they are gone; SetUp sets it back for each
// test.
int itemsGone = 0;

// An item of an enumerator, counting its destruction.
class Item : public kelo::BaseObjectRoot {
public:
    int32_t QueryInterface(const char* iid, void** out) override { return answerQuery(iid, out, {}, "Item"); }

protected:
    void destroy() override {
        ++itemsGone;
        BaseObjectRoot::destroy();
    }
};

class EnumItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        itemsGone = 0;
        kelo_test::takeLastException();
    }

    // A new enumerator over `count` new items, which it alone holds.
    InterfaceSmartPtr<IEnumItems> enumeratorOf(size_t count) {
        BaseEnumItems::Items items;
        for (size_t i = 0; i < count; ++i) {
            Item* item = new Item();
            // A new item carries its maker's reference. The list has to take its own before that
            // one is released, or the Release would destroy the item.
            items.push_back(item);
            item->Release();
            // A plain pointer for comparing addresses. It holds no reference, so it must not be
            // followed once the item may be gone.
            made_.push_back(item);
        }
        InterfaceSmartPtr<IEnumItems> enumerator;
        EXPECT_EQ(0, kelo::CreateInstance<BaseEnumItems>(kelo::IID_IEnumItems, reinterpret_cast<void**>(&enumerator)));
        static_cast<BaseEnumItems*>(enumerator.get())->Initialize(items);
        return enumerator;
    }

    // The next item, as the index of the item made; -1 for none.
    int next(IEnumItems* enumerator, int32_t expectedResult = 0) {
        // Starts as some address that is not null, so -1 comes back only if getNext itself wrote
        // null.
        IObjectUnknown* item = reinterpret_cast<IObjectUnknown*>(this);
        EXPECT_EQ(expectedResult, enumerator->getNext(&item));
        if (!item) return -1;
        // Gives back the reference that getNext added for the caller. The enumerator still holds
        // the item, and below its address is merely compared.
        item->Release();
        for (size_t i = 0; i < made_.size(); ++i)
            if (static_cast<IObjectUnknown*>(made_[i]) == item) return static_cast<int>(i);
        // An item that was not made by enumeratorOf. No test expects -2, so it fails the
        // comparison at the caller.
        return -2;
    }

    std::vector<Item*> made_;
};

TEST_F(EnumItemsTest, AnEmptyEnumeratorIsAtItsEnd) {
    InterfaceSmartPtr<IEnumItems> enumerator = enumeratorOf(0);
    int32_t count = -1;
    EXPECT_EQ(0, enumerator->getCount(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, next(enumerator.get(), 1));
    // At the end even skip(0) answers 1: the result tells where the enumerator stands, not whether
    // it could move.
    EXPECT_EQ(1, enumerator->skip(0));
    EXPECT_EQ(1, enumerator->skip(5));
}

TEST_F(EnumItemsTest, ItemsComeInOrderAndOutliveTheEnumerator) {
    InterfaceSmartPtr<IEnumItems> enumerator = enumeratorOf(3);
    EXPECT_EQ(0, next(enumerator.get()));
    EXPECT_EQ(1, next(enumerator.get()));
    IObjectUnknown* kept = nullptr;
    ASSERT_EQ(0, enumerator->getNext(&kept));
    EXPECT_EQ(-1, next(enumerator.get(), 1));
    EXPECT_EQ(0, enumerator->reset());
    EXPECT_EQ(0, next(enumerator.get()));
    int32_t count = 0;
    EXPECT_EQ(0, enumerator->getCount(&count));
    EXPECT_EQ(3, count);

    enumerator.release();
    // The enumerator's references are gone, but the third item lives on through the one in kept.
    EXPECT_EQ(2, itemsGone);
    kept->Release();
    EXPECT_EQ(3, itemsGone);
}

// Skipping from the start of three items.
TEST_F(EnumItemsTest, SkipMovesByTheCountOrToTheEnd) {
    const struct {
        int32_t count;
        int32_t result;
        int nextItem;  // -1: at the end
    } cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 1, -1}, {5, 1, -1}, {-1, 1, -1}, {INT32_MIN, 1, -1}};
    for (const auto& c : cases) {
        InterfaceSmartPtr<IEnumItems> enumerator = enumeratorOf(3);
        // Skipping 3 of 3 answers 1, because it lands on the end although there were enough items.
        // A negative count goes to the end too and does not move back.
        EXPECT_EQ(c.result, enumerator->skip(c.count)) << c.count;
        EXPECT_EQ(c.nextItem, next(enumerator.get(), c.nextItem < 0 ? 1 : 0)) << c.count;
        // Forgets the items of this round. Left in, they would shift the next round's indices by
        // 3, and a new item might get the address of one that is gone.
        made_.clear();
    }
    InterfaceSmartPtr<IEnumItems> enumerator = enumeratorOf(3);
    EXPECT_EQ(1, enumerator->skip(3));
    EXPECT_EQ(1, enumerator->skip(0));  // already at the end
    int32_t count = 0;
    EXPECT_EQ(0, enumerator->getCount(&count));
    EXPECT_EQ(3, count);
}

TEST_F(EnumItemsTest, CloneStartsAtTheFirstItem) {
    InterfaceSmartPtr<IEnumItems> enumerator = enumeratorOf(3);
    next(enumerator.get());
    next(enumerator.get());
    InterfaceSmartPtr<IEnumItems> copy;
    ASSERT_EQ(0, enumerator->clone(&copy));
    // The source stands at index 2 by now, yet the copy begins at 0; after that each keeps a
    // position of its own.
    EXPECT_EQ(0, next(copy.get()));
    EXPECT_EQ(2, next(enumerator.get()));
    EXPECT_EQ(1, next(copy.get()));
    enumerator.release();
    EXPECT_EQ(0, itemsGone);  // the copy holds them too
    copy.release();
    EXPECT_EQ(3, itemsGone);
}

TEST_F(EnumItemsTest, RefusalsNameTheirCause) {
    InterfaceSmartPtr<IEnumItems> fresh;
    ASSERT_EQ(0, kelo::CreateInstance<BaseEnumItems>(kelo::IID_IEnumItems, reinterpret_cast<void**>(&fresh)));
    IObjectUnknown* item = nullptr;
    // Creation alone is not enough: until Initialize has supplied the items, getNext and skip are
    // refused.
    EXPECT_EQ(kelo::KELO_E_NOT_INITIALIZED, fresh->getNext(&item));
    EXPECT_EQ("Object not initialized", kelo_test::takeLastException().description);
    EXPECT_EQ(kelo::KELO_E_NOT_INITIALIZED, fresh->skip(1));
    kelo_test::takeLastException();

    InterfaceSmartPtr<IEnumItems> enumerator = enumeratorOf(1);
    const struct {
        std::function<int32_t()> call;
        const char* text;
    } nulls[] = {{[&] { return enumerator->getNext(nullptr); }, "BaseEnumItem.item"},
                 {[&] { return enumerator->getCount(nullptr); }, "BaseEnumItem.countOfItems"},
                 {[&] { return enumerator->clone(nullptr); }, "BaseEnumItem.cloneOfEnum"}};
    for (const auto& n : nulls) {
        EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, n.call()) << n.text;
        kelo_test::ErrorView last = kelo_test::takeLastException();
        EXPECT_EQ(n.text, last.description);
        EXPECT_EQ(0u, last.source.rfind("KeloBaseEnumItems : ", 0)) << last.source;
    }
    // Initialize raises its refusal, where the calls above return theirs. The empty list passed
    // here must not replace the first one, so the count is still 1 afterwards.
    kelo_test::ErrorView second =
        kelo_test::raisedBy([&] { static_cast<BaseEnumItems*>(enumerator.get())->Initialize({}); });
    EXPECT_EQ(kelo::KELO_E_ALREADY_INITIALIZED, second.code);
    EXPECT_EQ("EnumItems already initialized", second.description);
    int32_t count = 0;
    EXPECT_EQ(0, enumerator->getCount(&count));
    EXPECT_EQ(1, count);
}

// The factory hands out only what the class offers; an id that differs in
// letter case alone is another id.
TEST_F(EnumItemsTest, CreationOfAnInterfaceTheClassLacksLeavesNothing) {
    testing_util::LogCollector log("api.base.BaseEnumItems");
    // The enumerator's own id with one letter in the other case.
    std::string otherCase = kelo::IID_IEnumItems;
    for (char& ch : otherCase)
        if (ch >= 'A' && ch <= 'F') {
            // Changes one letter and stops, for example 'C' to 'c', as 'C' - 'A' is 2 and 'a' + 2
            // is 'c'. The id is then the same but for that letter.
            ch = static_cast<char>(ch - 'A' + 'a');
            break;
        }
    for (const std::string& iid : {std::string(kelo::IID_IWaitHandle), otherCase}) {
        void* out = nullptr;
        EXPECT_EQ(kelo::KELO_E_CREATE_QUERY, kelo::CreateInstance<BaseEnumItems>(iid.c_str(), &out)) << iid;
        EXPECT_EQ(nullptr, out);
        kelo_test::ErrorView last = kelo_test::takeLastException();
        EXPECT_EQ("::CreateInstance.removeReff", last.description);
        EXPECT_EQ(0u, last.source.rfind("KeloBaseEnumItems : ", 0)) << last.source;
    }
    // An enumerator is constructed before it is asked for the interface, so each of the two
    // refusals has to destroy the one it made: two constructor lines and two destructor lines.
    size_t made = 0, gone = 0;
    for (const auto& line : log.lines()) {
        if (line.message.find("BaseEnumItems::BaseEnumItems(this:") != std::string::npos &&
            line.message.find("[Entered]") != std::string::npos)
            ++made;
        if (line.message.find("BaseEnumItems::~BaseEnumItems(this:") != std::string::npos &&
            line.message.find("[Entered]") != std::string::npos)
            ++gone;
    }
    EXPECT_EQ(2u, made);
    EXPECT_EQ(2u, gone);
}

}  // namespace
