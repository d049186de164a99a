// Points the configuration reader at the test configuration (qrt.conf with
// the two base folders, an empty ank.conf) unless a case's environment
// names other folders: the reader requires both files.
#include <cstdlib>

namespace {

const bool g_confFolder = (setenv("QRT_ENVDIR", ANKBASE_TEST_CONF_DIR, 0), setenv("ANK_ENVDIR", ANKBASE_TEST_CONF_DIR, 0),
                           true);

}  // namespace
