// glut_front.h -- the front end of popup_sample: window, loop, mouse,
// keyboard and the right-button menu are GLUT's.
//
// The program registers its module, then calls Popup_main, which never
// returns: the program ends by exit(1) on 'q', 'Q', Escape, a close
// request, a stop signal, a missing ring or a cleared engine-running word,
// without the engine's shutdown (the log is already on disk; the segments
// go with the process).
#pragma once

int  Popup_main(int argc, char** argv);

// ---- GLUT callbacks
void Popup_display();
void Popup_reshape(int width, int height);
void Popup_keyboard(unsigned char key, int x, int y);
void Popup_mouse(int button, int state, int x, int y);
void Popup_motion(int x, int y);
void Popup_close();

// Engine button of a GLUT button: 1 left, 2 middle, 3 right; 0 for any
// other (the wheel).
int  Popup_engineButton(int glutButton);
