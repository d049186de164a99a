#ifndef ORK_PERSISTENCE_TESTS_STORESETTINGS_H
#define ORK_PERSISTENCE_TESTS_STORESETTINGS_H

#include "servers/ork/persistence/ConfigurationManager.h"
#include "profile/PagingConfiguration.h"
#include "testing/TestXml.h"

#include <cstddef>
#include <string>

namespace store_test {

const char* const APPLICATION = "App1";
const char* const GUID = "G7";
// Blocks of 64 payload bytes (96 on disk), ten of them, in rolling sub-files.
const char* const SMALL_STORE = "blockSize=\"64\" diskSpace=\"960\"";
// The messages of the restart test: one, two and three blocks of a small store.
const size_t RESTART_SIZES[] = {40, 100, 150};

// The named store's defaults with its folder moved to path and the given
// attributes of the store element (blockSize, diskSpace, bitmapBits, pmeType).
inline PagingConfiguration settingsFor(const char* store, const std::string& path, const std::string& attributes = "") {
    PagingConfiguration settings = PagingConfiguration::getInstance(store);
    TestXml xml("<Store path=\"" + path + "\" " + attributes + "/>");
    settings.parse(xml.root());
    return settings;
}

// The configuration a store's owner builds: application App1, GUID G7, initialised.
inline ConfigurationManager configured(const char* store, const PagingConfiguration& settings, bool flush = false) {
    ConfigurationManager configuration(store, settings);
    configuration.setFlushDataAsap(flush);
    configuration.setIoRetryDelay(1);
    configuration.setApplicationName(APPLICATION);
    configuration.setProfileGuid(GUID);
    configuration.init();
    return configuration;
}

inline ConfigurationManager configured(const char* store, const std::string& path, const std::string& attributes = "") {
    return configured(store, settingsFor(store, path, attributes));
}

}  // namespace store_test

#endif
