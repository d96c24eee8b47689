// sector_sample_main.cpp -- the program entry of sector_sample: its module on the
// width-by-height front end.
#include "sector_sample.h"
#include "sized_front.h"

int main() {
    const ModuleDescriptor module = SectorSample_module();
    Module_register(&module);
    return SizedFront_main(Runtime_display);
}
