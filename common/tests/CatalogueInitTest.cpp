#include "base/CatalogueErrors.h"
#include "base/KeloI18n.h"
#include "testing/RunInChild.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

// In a child of its own, so the catalogue facade is still fresh, however
// often the program runs the case.
namespace {

TEST(CatalogueBeforeInitTest, LookupFailsAndBadFlagLeavesItUninitialised) {
    testing_util::runInChild([] {
        ACE_CString text;
        EXPECT_EQ(vor::I18N_NOT_INITIALISED, KeloI18n::instance()->i18n(61002, text));
        delete vor::takeLastError();
        EXPECT_EQ(vor::I18N_ALREADY_FLAGGED, KeloI18n::instance()->init(1, nullptr));
        delete vor::takeLastError();
        EXPECT_EQ(vor::I18N_NOT_INITIALISED, KeloI18n::instance()->i18n(61002, text));
        delete vor::takeLastError();
        EXPECT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        EXPECT_EQ(0, KeloI18n::instance()->i18n(61002, text));
    });
}

}  // namespace
