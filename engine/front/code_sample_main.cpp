// code_sample_main.cpp -- the program entry of code_sample: its module on the
// width-by-height front end.
#include "code_sample.h"
#include "sized_front.h"

int main() {
    const ModuleDescriptor module = CodeSample_module();
    Module_register(&module);
    return SizedFront_main(Runtime_display);
}
