#include "VorGenericDaemon.h"

// The daemon object is made by OrkDaemon.cpp's static initialiser.
int main(int argc, char** argv) { return VorGenericDaemon::processMain(argc, argv); }
