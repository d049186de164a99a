// The code generator's definition file (messages, services, clients, run
// scripts), read and walked as the generator reads one it is given.
#include "SDK/tools/vorgen/DefinitionParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vorgen::DefinitionParser parser(fuzz::fileOf(data, size, "definitions.xml").c_str());
    parser.parse();
    for (int i = 0; i < 10000 && parser.next(); ++i) {
    }
    return 0;
}
