#include "VorGenericDaemon.h"

// The daemon object is made by TepDaemon.cpp's static initialiser.
int main(int argc, char** argv) { return VorGenericDaemon::processMain(argc, argv); }
