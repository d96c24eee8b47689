// rawfeed_main.cpp -- the program rawfeed.
#include "rawfeed.h"

// Parses the arguments over the default settings and starts the replay; a limit of 720 lines gives
// two sweeps.
int main(int argc, char** argv) {
    ClientEnv env = ClientEnv_default();
    if (!ClientEnv_fromArgs(argc, argv, false, &env,
                            "end after N video lines (360 a sweep; by default it replays\n"
                            "                until closed)"))
        return -1;
    return Rawfeed_run(env);
}
