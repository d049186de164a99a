#ifndef PROFILE_HISTORYCONFIGFACTORY_H
#define PROFILE_HISTORYCONFIGFACTORY_H

#include "profile/IHistoryConfig.h"

// How the profile makes its history settings. The history library, which
// sits above the profile, installs its maker when the process starts; until
// then a profile has no history settings (getHistoryConfig gives a null Ref).
namespace vor {

typedef IHistoryConfig* (*HistoryConfigMaker)();

// Installs the maker for every profile created afterwards (null removes it).
void setHistoryConfigMaker(HistoryConfigMaker maker);
// A new history settings object with its defaults, or null without a maker.
Ref<IHistoryConfig> createHistoryConfig();

}  // namespace vor

#endif
