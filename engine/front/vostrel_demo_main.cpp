// vostrel_demo_main.cpp -- the program entry of vostrel_demo: its module on the
// width-by-height front end, drawn with the demonstration display.
#include "vostrel_demo.h"
#include "demo_display.h"
#include "sized_front.h"

int main() {
    const ModuleDescriptor module = VostrelDemo_module();
    Module_register(&module);
    return SizedFront_main(Demo_display);
}
