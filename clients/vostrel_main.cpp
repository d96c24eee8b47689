// vostrel_main.cpp -- the program vostrel.
#include "vostrel.h"

int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env)) return -1;
    return Vostrel_run(env);
}
