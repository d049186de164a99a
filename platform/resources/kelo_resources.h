#ifndef PLATFORM_KELO_RESOURCES_H
#define PLATFORM_KELO_RESOURCES_H

// The packed ICU data of the message catalogue (package "kelo_resources").
const void* kelo_resources_data();

#endif
