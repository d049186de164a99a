#ifndef SOLO_WINGUI_SERVICE_SERVICENAMES_H
#define SOLO_WINGUI_SERVICE_SERVICENAMES_H

namespace keloservice {

constexpr const char* kServiceName = "keloservice.4.0.0";
constexpr const char* kDisplayName = "Voralis Solo 4.0.0";
constexpr const char* kCaption = "Voralis Solo Service";
constexpr const char* kDescription = "Voralis Solo Service";
constexpr const char* kAppId = "{FE65A2A7-5766-4343-B54C-06E66A20B1EA}";
constexpr const char* kAppIdKey = "AppID";
constexpr const char* kAppIdValueKey = "AppID\\{FE65A2A7-5766-4343-B54C-06E66A20B1EA}";
constexpr const char* kProgramKey = "AppID\\keloservice";
constexpr const char* kAppName = "KELO";

}  // namespace keloservice

#endif
