// terux_demo_main.cpp -- the program entry of terux_demo: its module on the
// width-by-height front end, drawn with the demonstration display.
#include "terux_demo.h"
#include "demo_display.h"
#include "sized_front.h"

int main() {
    const ModuleDescriptor module = TeruxDemo_module();
    Module_register(&module);
    return SizedFront_main(Demo_display);
}
