// harbor_coast_main.cpp -- the program harbor_coast.
#include "harbor.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    // Passing false for takesPort leaves no port argument, as the scene feeds the DBank; only
    // --batches and --speed adjust env before it runs.
    if (!ClientEnv_fromArgs(argc, argv, false, &env,
                            "end after N batches of the three ships (one a second; by default\n"
                            "                until the engine's simulated time reaches 300 s)"))
        return -1;
    return HarborCoast_run(env);
}
