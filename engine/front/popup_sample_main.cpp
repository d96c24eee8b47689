// popup_sample_main.cpp -- the program entry of popup_sample: its module on
// the GLUT front end, whose loop never returns.
#include "glut_front.h"
#include "popup_sample.h"

int main(int argc, char** argv) {
    const ModuleDescriptor module = PopupSample_module();
    Module_register(&module);
    return Popup_main(argc, argv);
}
