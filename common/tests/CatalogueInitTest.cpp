#include "CatalogueErrors.h"
#include "KeloI18n.h"
#include "VorException.h"

#include <gtest/gtest.h>

// Its own program, so the catalogue facade is still fresh.
namespace {

TEST(CatalogueBeforeInitTest, LookupFailsAndBadFlagLeavesItUninitialised) {
    ACE_CString text;
    EXPECT_EQ(vor::I18N_NOT_INITIALISED, KeloI18n::instance()->i18n(61002, text));
    delete vor::takeLastError();
    EXPECT_EQ(vor::I18N_ALREADY_FLAGGED, KeloI18n::instance()->init(1, nullptr));
    delete vor::takeLastError();
    EXPECT_EQ(vor::I18N_NOT_INITIALISED, KeloI18n::instance()->i18n(61002, text));
    delete vor::takeLastError();
    EXPECT_EQ(0, KeloI18n::instance()->init(0, nullptr));
    EXPECT_EQ(0, KeloI18n::instance()->i18n(61002, text));
}

}  // namespace
