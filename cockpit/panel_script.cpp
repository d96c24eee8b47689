// panel_script.cpp -- the scripted input of the panel (see panel_script.h).
// One table of verbs with small handlers; state in s_script.

#include "panel_script.h"
#include "panelrt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds a script as text lines and plays it against the callbacks of a ScriptHost, a batch per
// tick. Loading clears the state and fills the lines; a tick then either counts down a wait or
// runs lines through the verb table until one sets a new wait or the lines run out. Handlers steer
// the player through the shared state: a wait pauses it, and quit moves the next line to the end.
// A handler that returns false costs a message, and the script goes on.
struct ScriptState {
    char lines[kScriptLines][kScriptLineChars];
    int count;
    int next;      // next line to run
    int waiting;   // ticks still to let pass
};
static ScriptState s_script;

static bool addLine(const char* text, int n) {
    if (s_script.count >= kScriptLines) {
        printf("script: more than %d lines, the rest is ignored\n", kScriptLines);
        return false;
    }
    char* out = s_script.lines[s_script.count++];
    // The precision stops the copy after n characters, since loaded text does not end there; a
    // line longer than 255 characters is cut.
    snprintf(out, kScriptLineChars, "%.*s", n, text);
    const size_t len = strlen(out);
    // With CRLF line ends the carriage return would stay in the last argument, and a value of on
    // would no longer compare equal.
    if (len && out[len - 1] == '\r') out[len - 1] = 0;
    return true;
}

bool Script_loadText(const char* text) {
    s_script = ScriptState{};
    while (text && *text) {
        const char* end = strchr(text, '\n');
        const int n = end ? (int)(end - text) : (int)strlen(text);
        if (!addLine(text, n)) break;
        text = end ? end + 1 : text + n;
    }
    return true;
}

bool Script_load(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) {
        printf("script: cannot read %s\n", path);
        return false;
    }
    s_script = ScriptState{};
    char buf[kScriptLineChars];
    while (fgets(buf, sizeof buf, f)) {
        const size_t n = strcspn(buf, "\n");
        if (!addLine(buf, (int)n)) break;
    }
    fclose(f);
    return true;
}

// ---- Verbs ----

static bool doFrames(const ScriptHost&, const char* args) {
    char* end;
    const long n = strtol(args, &end, 10);
    if (end == args || n < 0 || n > 1000000) return false;
    s_script.waiting = (int)n;
    return true;
}

static bool doSet(const ScriptHost& h, const char* args) {
    const char* eq = strchr(args, '=');
    if (!eq || eq == args) return false;
    char name[64];
    snprintf(name, sizeof name, "%.*s", (int)(eq - args), args);
    const char* value = eq + 1;
    // The words on and off go to the host as text with value 0. Anything else must be a number up
    // to its last character, so 5x is refused.
    if (strcmp(value, "on") == 0 || strcmp(value, "off") == 0) return h.setControl(name, 0, value);
    char* end;
    const float v = strtof(value, &end);
    if (end == value || *end) return false;
    return h.setControl(name, v, nullptr);
}

static bool pointerAt(const ScriptHost& h, const char* args, int phase) {
    int x, y;
    if (sscanf(args, "%d %d", &x, &y) != 2) return false;
    h.pointer(phase, x, y);
    return true;
}
static bool doPress(const ScriptHost& h, const char* a) { return pointerAt(h, a, 1); }
static bool doMove(const ScriptHost& h, const char* a) { return pointerAt(h, a, -1); }
static bool doRelease(const ScriptHost& h, const char* a) { return pointerAt(h, a, 0); }

// The control's name is everything before the four numbers.
static bool doDrag(const ScriptHost& h, const char* args) {
    // Walks back from the end over four spaces, so that a name may hold spaces itself: in "Beam
    // Offset 10 20 30 40" p stops at the space before 10 and parts the name from the numbers.
    const char* p = args + strlen(args);
    int spaces = 0;
    while (p > args && spaces < 4) if (*--p == ' ') spaces++;
    int c[4];
    if (spaces < 4 || sscanf(p, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]) != 4) return false;
    char name[64];
    snprintf(name, sizeof name, "%.*s", (int)(p - args), args);
    return h.drag(name, c[0], c[1], c[2], c[3]);
}

// The picture is taken at the next drawing, so the script waits for it.
static bool doShot(const ScriptHost& h, const char* args) {
    if (!*args) return false;
    h.shot(args);
    s_script.waiting = 1;
    return true;
}
static bool doPanelShot(const ScriptHost& h, const char* args) { return *args && h.panelShot(args); }

static bool doPrint(const ScriptHost&, const char* args) {
    char* end;
    const long n = strtol(args, &end, 10);
    if (end == args || n < 0 || n >= kLocationElements) return false;
    printf("Location[%ld] = %g\n", n, Session_Common.Location[n]);
    fflush(stdout);
    return true;
}

static bool doSay(const ScriptHost&, const char* args) {
    printf("%s\n", args);
    fflush(stdout);
    return true;
}

static bool doQuit(const ScriptHost& h, const char*) {
    h.quit();
    // Ends the loop in Script_tick, so lines after quit do not run even when the host's quit
    // returns.
    s_script.next = s_script.count;
    return true;
}

struct ScriptVerb { const char* name; bool (*run)(const ScriptHost&, const char* args); };
static const ScriptVerb kVerbs[] = {
    {"frames", doFrames}, {"set", doSet},   {"press", doPress},         {"move", doMove},
    {"release", doRelease}, {"drag", doDrag}, {"shot", doShot}, {"panelshot", doPanelShot},
    {"print", doPrint},   {"say", doSay},   {"quit", doQuit},
};

static void runLine(const ScriptHost& h, int number, const char* line) {
    while (*line == ' ' || *line == '\t') line++;
    if (!*line || *line == '#') return;
    const size_t verbLen = strcspn(line, " \t");
    const char* args = line + verbLen;
    while (*args == ' ' || *args == '\t') args++;
    for (const ScriptVerb& v : kVerbs) {
        // Without the length test a shortened verb such as pre would match press.
        if (strlen(v.name) != verbLen || strncmp(v.name, line, verbLen) != 0) continue;
        if (!v.run(h, args)) printf("script line %d not done: %s\n", number, line);
        return;
    }
    printf("script line %d not understood: %s\n", number, line);
}

bool Script_tick(const ScriptHost& h) {
    // A tick that finds a wait only counts it down: after "frames 2" the next two ticks pass and
    // the third runs the following line.
    if (s_script.waiting > 0) {
        s_script.waiting--;
        return true;
    }
    while (s_script.next < s_script.count && s_script.waiting == 0) {
        // Advanced before the line runs, because quit overwrites next and its value has to stand.
        const int n = s_script.next++;
        runLine(h, n + 1, s_script.lines[n]);
    }
    fflush(stdout);
    // A wait after the last line still counts as work left, so a closing shot gets its tick.
    return s_script.next < s_script.count || s_script.waiting > 0;
}
