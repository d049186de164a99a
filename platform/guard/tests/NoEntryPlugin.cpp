// A shared library in the plug-in folder that is no plug-in: it lacks the
// entry sec_plugin_initialize.
extern "C" __attribute__((visibility("default"))) int sec_plugin_other(void) { return 0; }
