# Turns a binary file into a C++ source that defines kelo_resources_data().
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include \"platform/resources/kelo_resources.h\"\n"
  "// ICU needs its data 16-byte aligned.\n"
  "alignas(16) static const unsigned char data[] = {${bytes}};\n"
  "const void* kelo_resources_data() { return data; }\n")
