// harbor_coast_main.cpp -- the program harbor_coast.
#include "harbor.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env)) return -1;
    return HarborCoast_run(env);
}
