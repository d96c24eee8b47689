// vostrel_main.cpp -- the program vostrel.
#include "vostrel.h"

// Starts from the default environment, applies the arguments over it, and exits with the scene's
// result, or -1 when ClientEnv_fromArgs returns false.
int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env,
                            "end after N updates of the aircraft (one every five seconds;\n"
                            "                by default it plays until closed)"))
        return -1;
    return Vostrel_run(env);
}
