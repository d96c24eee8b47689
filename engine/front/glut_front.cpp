// glut_front.cpp -- popup_sample's front end on GLUT: a window of
// TERUX_WINSIZE ("1280x800" when unset) less its frame, six callbacks, a
// right-button menu whose entries change nothing, the engine initialised
// asynchronous (it never sleeps; every idle turn asks for a frame), and
// GLUT's main loop, which never returns.
//
// The engine is told the client area on every reshape, so that its view
// keeps two units per client pixel and clicks land where they are aimed.
// The window size lives in s_popup.

#include "glut_front.h"

#include "front_size.h"
#include "plat.h"
#include "runtime.h"
#include "win_front.h"

#include <GL/freeglut.h>
#include <cstdlib>

static const char* kDefaultSize = "1280x800";
static const char* kTitle = "Terux 1.6 - Popup Sample";

// Menu values: the submenu's colours and the main menu's one entry.
enum PopupMenuValue { kMenuRed = 1, kMenuBlue = 2, kMenuGreen = 3, kMenuWhite = 4 };

struct PopupState {
    int width;    // client area, pixels, as GLUT last reshaped it
    int height;
};

static PopupState s_popup;

// ---- Callbacks

// Every stop of this program ends it with exit code 1 and no engine
// shutdown; exit still runs the handlers that release the segments.
[[noreturn]] static void endProgram() { exit(1); }

// The menus' callbacks: choosing an entry changes nothing. Each GLUT
// callback type has its own no-op.
static void menuChosen(int) {}
static void menuStatus(int, int, int) {}

// The engine steps before the buffers are swapped; a stop ends the program
// after the frame's drawing and update, before its pacing.
void Popup_display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Runtime_beginFrame();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    Runtime_display();
    Runtime_update();
    if (Window_engineStopped() || Plat_stopRequested()) endProgram();
    Runtime_measureFrame();
    Runtime_paceFrame();
    glutSwapBuffers();
}

// A side of 0 (a minimised window) would leave the view no radius: the
// engine keeps its last size until the window has an area again.
void Popup_reshape(int width, int height) {
    s_popup = PopupState{width, height};
    glViewport(0, 0, width, height);
    if (width > 0 && height > 0) Runtime_setWindowSize(width, height);
    glutPostRedisplay();
}

void Popup_keyboard(unsigned char key, int, int) {
    if (key == 27 || key == 'q' || key == 'Q') endProgram();
}

int Popup_engineButton(int glutButton) {
    switch (glutButton) {
    case GLUT_LEFT_BUTTON: return 1;
    case GLUT_MIDDLE_BUTTON: return 2;
    case GLUT_RIGHT_BUTTON: return 3;
    default: return 0;
    }
}

// While the menu holds the right button GLUT passes no right-button events
// here, so button 3 does not reach the engine.
void Popup_mouse(int button, int state, int x, int y) {
    const int engineButton = Popup_engineButton(button);
    if (engineButton == 0) return;
    if (state == GLUT_DOWN) Runtime_mouseDown(x, y, engineButton);
    else if (state == GLUT_UP) Runtime_mouseUp(x, y, engineButton);
}

void Popup_motion(int x, int y) { Runtime_mouseMove(x, y); }

void Popup_close() { endProgram(); }

// ---- Set-up

static void buildMenus() {
    const int colours = glutCreateMenu(menuChosen);
    glutAddMenuEntry("Red", kMenuRed);
    glutAddMenuEntry("Blue", kMenuBlue);
    glutAddMenuEntry("Green", kMenuGreen);
    glutCreateMenu(menuChosen);
    glutAddMenuEntry("White", kMenuWhite);
    glutAddSubMenu("RGB Menu", colours);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
    glutMenuStatusFunc(menuStatus);
}

// GLUT ends the program with a message and exit code 1 when there is no
// display or no visual.
int Popup_main(int argc, char** argv) {
    glutInit(&argc, argv);
    const FrontSize client = FrontSize_clientFromEnv(kDefaultSize);
    s_popup = PopupState{client.width, client.height};
    Runtime_setWindowSize(client.width, client.height);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(client.width, client.height);
    glutCreateWindow(kTitle);
    Plat_tagGlutWindow("Terux");
    glutKeyboardFunc(Popup_keyboard);
    glutDisplayFunc(Popup_display);
    glutIdleFunc(glutPostRedisplay);
    glutMouseFunc(Popup_mouse);
    glutMotionFunc(Popup_motion);
    glutReshapeFunc(Popup_reshape);
    glutCloseFunc(Popup_close);
    buildMenus();
    Plat_watchStopSignals();
    Runtime_init();
    Runtime_setAsynchronous();
    glutMainLoop();
    return 0;
}
