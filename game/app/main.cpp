// Entry point of the program; the host (game/app/host) owns everything after this.
#include "game/app/host/Host.h"

int main(int argc, char** argv) { return zv::host::RunHost(argc, argv); }
