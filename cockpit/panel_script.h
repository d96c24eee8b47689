// panel_script.h -- the panel's scripted input: a text of control changes,
// pointer actions, frame counts and pictures that drives the panel without
// an operator (tests, demonstrations). One command a line:
//
//   frames N            let N ticks pass
//   set NAME=VALUE      move a control (name or caption) as the operator
//                       would; a button takes on or off
//   press X Y | move X Y | release X Y   the pointer in the scope area
//   drag NAME X1 Y1 X2 Y2                a mouse drag on a control's box
//   shot FILE           the scope area as a PPM at the next drawing (one tick)
//   panelshot FILE      the whole window as a PPM
//   print N             prints "Location[N] = value"
//   say TEXT            prints TEXT
//   quit                ends the program
//
// Blank lines and lines starting with # are skipped; a line that does not
// parse is reported with its number and skipped.
#pragma once

struct ScriptHost {
    bool (*setControl)(const char* name, float value, const char* text);
    void (*pointer)(int phase, int x, int y);   // 1 press, -1 move, 0 release
    bool (*drag)(const char* name, int x1, int y1, int x2, int y2);
    void (*shot)(const char* path);
    bool (*panelShot)(const char* path);
    void (*quit)();
};

constexpr int kScriptLines = 2000;
constexpr int kScriptLineChars = 256;

// Reads the script; false (and a message) when it cannot be read.
bool Script_load(const char* path);
bool Script_loadText(const char* text);
// Runs commands until one asks for frames to pass or the script ends.
// False once nothing is left.
bool Script_tick(const ScriptHost& host);
