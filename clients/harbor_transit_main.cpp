// harbor_transit_main.cpp -- the program harbor_transit.
#include "harbor.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    // A refused command line returns -1 before the scene attaches the ring.
    if (!ClientEnv_fromArgs(argc, argv, false, &env)) return -1;
    return HarborTransit_run(env);
}
