// util.cpp -- the text toolkit of the layer loaders, the runtime, the cursor
// read-out and the front ends.
//
// Results live in buffers owned here (see util.h): the ring of 10 rotating
// results, the word table, the word buffer and two static copies, all in
// s_util, made on first use and kept until the process ends.
//
// Sections: Result ring, Fields and words, Tokens, Numbers and lines,
// Files, Texts of values, Copies.

#include "util.h"

#include "num.h"
#include "plat_fs.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <string>

constexpr int kRingSlots = 10;          // results kept alive at once
constexpr int kRingSlack = 10;          // extra bytes behind every ring result
constexpr int kMaxSplitWords = 99;      // words one split fills
constexpr int kWordBufferSize = 1024;   // Util_readWord's word, zero byte included
constexpr int kMaxMantissa = 29;        // characters of a scanned mantissa
constexpr int kMaxExponent = 9;         // characters of a scanned exponent

struct UtilState {
    char* ring[kRingSlots];                          // heap results, null until used
    size_t ringBytes[kRingSlots];                    // bytes of each slot's buffer
    int   ringIndex;                                 // next slot; -1 before the first result
    char  words[kUtilWordCount][kUtilWordSize];      // the word table's texts
    char* wordTable[kUtilWordCount];                 // what Util_split hands out
    int   wordTableReady;                            // 1 once wordTable points at words
    char  word[kWordBufferSize];                     // Util_readWord's result
    char* afterLastCopy;                             // Str_afterLast's copy, or null
    char* beforeLastCopy;                            // Str_beforeLast's copy, or null
};

static UtilState s_util = {{}, {}, -1, {}, {}, 0, {}, nullptr, nullptr};

static char s_empty[1] = {0};   // the shared empty result; never written

// ---- Result ring
//
// A result is built in a fresh buffer first and only then takes its slot,
// so the old text of that slot may be one of the inputs.

static char* allocOrDie(size_t bytes) {
    char* p = (char*)malloc(bytes);
    if (!p) {
        fprintf(stderr, "terux: out of memory (%zu bytes)\n", bytes);
        abort();
    }
    return p;
}

// The size of the buffer last made, for the slot that keeps it.
static size_t s_lastRingBytes;

static char* ringNew(size_t len) {
    s_lastRingBytes = len + kRingSlack;
    return allocOrDie(s_lastRingBytes);
}

static char* ringKeep(char* buf) {
    if (s_util.ringIndex < 0) {
        for (char*& slot : s_util.ring) slot = nullptr;
        s_util.ringIndex = 0;
    }
    if (s_util.ringIndex >= kRingSlots) s_util.ringIndex = 0;
    free(s_util.ring[s_util.ringIndex]);
    s_util.ring[s_util.ringIndex] = buf;
    s_util.ringBytes[s_util.ringIndex] = s_lastRingBytes;
    s_util.ringIndex++;
    return buf;
}

size_t Util_ringBytes(const char* result) {
    if (!result || s_util.ringIndex < 0) return 0;
    for (int i = 0; i < kRingSlots; i++)
        if (s_util.ring[i] == result) return s_util.ringBytes[i];
    return 0;
}

static char* ringCopy(const char* text, size_t len) {
    char* buf = ringNew(len);
    memcpy(buf, text, len);
    buf[len] = 0;
    return ringKeep(buf);
}

char* Util_tempBuffer(int len) { return ringKeep(ringNew(len > 0 ? (size_t)len : 0)); }

char* Util_concat(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    const size_t la = strlen(a), lb = strlen(b);
    char* buf = ringNew(la + lb);
    memcpy(buf, a, la);
    memcpy(buf + la, b, lb);
    buf[la + lb] = 0;
    return ringKeep(buf);
}

// ---- Fields and words

int Util_isDelimiter(char c) {
    switch ((unsigned char)c) {
    case '\t': case '\n': case '\r': case ' ': case '&': case '(': case ')':
    case '*': case '+': case ',': case '-': case '/': case ':': case ';':
    case '<': case '=': case '>': case '[': case ']': case '|':
        return 1;
    default:
        return 0;
    }
}

// The field begins once n - 1 separators have gone by; it ends at the next.
char* Util_field(const char* text, int n, char sep) {
    if (!text) return ringCopy("", 0);
    const char* start = nullptr;
    const char* s = text;
    if (n <= 1) start = s;
    for (; *s && !start; s++)
        if (*s == sep && --n == 1) start = s + 1;
    if (!start) return ringCopy("", 0);
    const char* end = start;
    while (*end && *end != sep) end++;
    return ringCopy(start, (size_t)(end - start));
}

void Util_resetWordTable() {
    if (s_util.wordTableReady) return;
    for (int i = 0; i < kUtilWordCount; i++) {
        s_util.words[i][0] = 0;
        s_util.wordTable[i] = s_util.words[i];
    }
    s_util.wordTableReady = 1;
}

char** Util_split(const char* text, char sep, int* count) {
    int unused;
    if (!count) count = &unused;
    *count = 0;
    Util_resetWordTable();
    if (!text || !*text) return s_util.wordTable;
    const char* s = text;
    while (*count < kMaxSplitWords) {
        while (*s && *s == sep) s++;
        if (!*s) break;
        char* w = s_util.words[*count];
        int n = 0;
        for (; *s && *s != sep; s++)
            if (n < kUtilWordSize - 1) w[n++] = *s;
        w[n] = 0;
        (*count)++;
    }
    return s_util.wordTable;
}

int Util_countOccurrences(const char* text, const char* pattern) {
    if (!text || !pattern || !*pattern) return 0;
    const size_t lp = strlen(pattern);
    int n = 0;
    for (const char* s = strstr(text, pattern); s && n < INT_MAX; s = strstr(s + lp, pattern)) n++;
    return n;
}

// ---- Tokens

static bool startsToken(char c) {
    const unsigned char u = (unsigned char)c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '#';
}

// Finds the next token of text: *start at its first character, *end after
// its last. False when delimiters lead to something that starts no token.
static bool tokenSpan(const char* text, const char** start, const char** end) {
    if (!text) return false;
    const char* s = text;
    while (*s && Util_isDelimiter(*s)) s++;
    if (!startsToken(*s)) return false;
    const char* e = s;
    while (*e && !Util_isDelimiter(*e)) e++;
    *start = s;
    *end = e;
    return true;
}

char* Util_nextToken(const char* text, const char** rest) {
    const char *s, *e;
    if (!tokenSpan(text, &s, &e)) return nullptr;
    char* token = ringCopy(s, (size_t)(e - s));
    if (rest) *rest = e;
    return token;
}

// Only the wanted token becomes a result: the walk reads the text itself,
// which therefore stays alive (an older result may be the text) to the end.
char* Util_tokenAt(int n, const char* text) {
    if (n < 1) return nullptr;
    const char *s = nullptr, *e = text;
    for (int i = 0; i < n; i++)
        if (!tokenSpan(e, &s, &e)) return nullptr;
    return ringCopy(s, (size_t)(e - s));
}

const char* Util_copyToken(const char* text, char* out, int outSize, int* atEnd) {
    int unused;
    if (!atEnd) atEnd = &unused;
    if (out && outSize > 0) out[0] = 0;
    if (!text) {
        *atEnd = 1;
        return nullptr;
    }
    const char* e = text;
    while (*e && !Util_isDelimiter(*e)) e++;
    if (out && outSize > 0) {
        size_t n = (size_t)(e - text);
        if (n > (size_t)outSize - 1) n = (size_t)outSize - 1;
        memcpy(out, text, n);
        out[n] = 0;
    }
    *atEnd = 0;
    return e;
}

void Util_replaceChar(char from, char to, char* text) {
    if (!text) return;
    for (; *text; text++)
        if (*text == from) *text = to;
}

static bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A word longer than the buffer is cut and its rest skipped, so the fields
// after it stay in step.
const char* Util_readWord(FILE* file) {
    char* w = s_util.word;
    w[0] = 0;
    if (!file) return w;
    int c;
    do c = getc(file);
    while (c != EOF && isWhite(c));
    int n = 0;
    for (; c != EOF && !isWhite(c); c = getc(file))
        if (n < kWordBufferSize - 1) w[n++] = (char)c;
    w[n] = 0;
    while (c != EOF && isWhite(c)) c = getc(file);
    if (c != EOF) ungetc(c, file);
    if (strcmp(w, "***") == 0) w[0] = 0;
    Util_replaceChar('@', ' ', w);
    return w;
}

// ---- Numbers and lines

// The scanner's texts: the mantissa and the exponent as they are read.
struct NumberText {
    char mantissa[kMaxMantissa + 1];
    int  mantissaLen;
    char exponent[kMaxExponent + 1];
    int  exponentLen;
};

static bool addChar(char* text, int* len, int max, char c) {
    if (*len >= max) return false;
    text[(*len)++] = c;
    return true;
}

// Takes one character in state 0 (nothing yet), 1 (mantissa) or 2
// (exponent); false means the number is malformed.
static bool takeChar(NumberText* t, int* state, char c) {
    if (c == '+' || c == '-') {
        if (*state == 1) return false;
        if (*state == 2) return addChar(t->exponent, &t->exponentLen, kMaxExponent, c);
        *state = 1;
        return addChar(t->mantissa, &t->mantissaLen, kMaxMantissa, c);
    }
    if (c == '.') {
        if (*state == 0) return false;
        if (*state == 2) return addChar(t->exponent, &t->exponentLen, kMaxExponent, c);
        return addChar(t->mantissa, &t->mantissaLen, kMaxMantissa, c);
    }
    if (c >= '0' && c <= '9') {
        if (*state == 2) return addChar(t->exponent, &t->exponentLen, kMaxExponent, c);
        *state = 1;
        return addChar(t->mantissa, &t->mantissaLen, kMaxMantissa, c);
    }
    if (c == 'e') {
        *state = 2;
        return true;
    }
    return false;
}

const char* Util_parseNumber(const char* p, char sep, float* value, int* error) {
    float unusedValue;
    int unusedError;
    if (!value) value = &unusedValue;
    if (!error) error = &unusedError;
    *value = 0;
    *error = 1;   // until the number is complete
    if (!p) return p;
    const char* s = p;
    if (*s == '\n') s++;
    if (!*s) return p;

    NumberText t{};
    int state = 0;
    for (;; s++) {
        const char c = *s;
        if (c && c == sep && state != 0) break;
        if (c == '\n' || !c) {
            if (state == 0) return p;
            break;
        }
        if (c == sep || c == ' ') continue;
        if (!takeChar(&t, &state, c)) return p;
    }
    // A sign or an exponent alone reads as 0 without an error, as the data
    // files' readers have always taken it.
    float v = (float)strtod(t.mantissa, nullptr);
    if (state == 2) v *= powf(10.0f, (float)atoi(t.exponent));
    if (!std::isfinite(v)) return p;
    *value = v;
    *error = 0;
    return s;
}

const char* Util_skipLines(const char* p, int n) {
    if (!p) return p;
    for (int i = 0; i < n; i++) {
        const char* end = strchr(p, '\n');
        if (!end) end = strchr(p, '\r');
        if (!end) break;
        p = end + 1;
    }
    return p;
}

// ---- Files

long Util_fileSize(const char* path) {
    if (!path || !*path) return 0;
    const long long size = Plat_fileSize(path);
    return size < 0 ? 0 : (long)size;
}

const char* Util_baseName(const char* path) {
    if (!path) return s_empty;
    for (size_t i = strlen(path); i-- > 1;)
        if (path[i] == '\\' || path[i] == '/') return path + i + 1;
    return path;
}

int Util_fileExists(const char* path) {
    if (!path || !*path) return 0;
    FILE* f = Plat_open(path, "r");
    if (!f) return 0;
    fclose(f);
    return 1;
}

char* Util_replace(const char* text, const char* pattern, const char* with, int firstOnly) {
    if (!text) return nullptr;
    if (!with) with = "";
    const size_t lt = strlen(text);
    if (!pattern || !*pattern) return ringCopy(text, lt);
    const size_t lp = strlen(pattern), lw = strlen(with);
    size_t count = 0;
    for (const char* m = strstr(text, pattern); m && !(firstOnly && count == 1); m = strstr(m + lp, pattern))
        count++;
    if (lw != 0 && count > (SIZE_MAX - lt - kRingSlack) / lw) return nullptr;

    char* buf = ringNew(lt + lw * count);
    char* out = buf;
    const char* s = text;
    for (size_t i = 0; i < count; i++) {
        const char* m = strstr(s, pattern);
        memcpy(out, s, (size_t)(m - s));
        out += m - s;
        memcpy(out, with, lw);
        out += lw;
        s = m + lp;
    }
    strcpy(out, s);
    return ringKeep(buf);
}

char* Util_replaceAll(const char* pattern, const char* with, const char* text) {
    return Util_replace(text, pattern, with, 0);
}

// Drops each CR that comes directly before an LF; returns the new length.
static size_t dropCrBeforeLf(char* buf, size_t len) {
    size_t w = 0;
    for (size_t r = 0; r < len; r++) {
        if (buf[r] == '\r' && r + 1 < len && buf[r + 1] == '\n') continue;
        buf[w++] = buf[r];
    }
    memset(buf + w, 0, len - w);
    return w;
}

// The buffer is sized from the stream that opened (not a second look at the
// path, which may name another file by then), with room for twice that in
// case the file grows while it is read.
char* Util_readFile(const char* path) {
    if (!path || !*path) return nullptr;
    FILE* f = Plat_open(path, "r");
    if (!f) return nullptr;
    long long size = Plat_streamSize(f);
    if (size < 0) size = 0;
    if ((unsigned long long)size > (SIZE_MAX - 1) / 2) {
        fclose(f);
        return nullptr;
    }
    const size_t room = 2 * (size_t)size;
    char* buf = (char*)calloc(room + 1, 1);
    if (!buf) {
        fclose(f);
        return nullptr;
    }
    const size_t got = fread(buf, 1, room, f);
    buf[got] = 0;
    fclose(f);
    dropCrBeforeLf(buf, got);
    return buf;
}

// ---- Texts of values

constexpr int kValueText = 64;   // bytes of a formatted time or angle

char* Util_formatTime(double seconds) {
    const int h = Num_toInt((seconds + 1e-6) / 3600.0);
    const double rest = seconds - 3600.0 * h;
    const int m = Num_toInt((rest + 1e-6) / 60.0);
    const int s = Num_toInt(rest - 60.0 * m);
    char* buf = ringNew(kValueText);
    if (h <= 24) {
        snprintf(buf, kValueText, "%02d:%02d:%02d", h, m, s);
    } else {
        int d = h / 24;
        const int hh = h % 24;
        if (d <= 30) {
            snprintf(buf, kValueText, "%dd-%02d:%02d:%02d", d, hh, m, s);
        } else {
            const int months = d / 30;
            d %= 30;
            snprintf(buf, kValueText, "%dm/%dd-%02d:%02d:%02d", months, d, hh, m, s);
        }
    }
    return ringKeep(buf);
}

void Util_colorFromInt(int rgb, float* r, float* g, float* b) {
    if (r) *r = (float)(rgb & 0xFF) / 255.0f;
    if (g) *g = (float)((rgb >> 8) & 0xFF) / 255.0f;
    if (b) *b = (float)((rgb >> 16) & 0xFF) / 255.0f;
}

static int absInt(int v) { return v >= 0 ? v : (v == INT_MIN ? INT_MAX : -v); }

// Degrees, minutes and tenths of seconds; the letter carries the sign.
static char* formatAngle(double x, char positive, char negative, const char* format) {
    const int deg = Num_toInt(x);
    const double minutes = (x - deg) * 60.0;
    const int min = Num_toInt(minutes);
    const double sec = (minutes - min) * 60.0;
    char* buf = ringNew(kValueText);
    snprintf(buf, kValueText, format, x > 0 ? positive : negative, absInt(deg), absInt(min), fabs(sec));
    return ringKeep(buf);
}

char* Util_formatLatitude(double degrees) { return formatAngle(degrees, 'N', 'S', "%c%02d:%02d:%0.1f"); }
char* Util_formatLongitude(double degrees) { return formatAngle(degrees, 'E', 'W', "%c%03d:%02d:%0.1f"); }

// ---- Copies
//
// As with the ring, the new copy is made before the old one is freed, so
// the text may be the function's own previous result.

char* Str_dup(const char* text) {
    if (!text) return nullptr;
    const size_t len = strlen(text);
    char* copy = allocOrDie(len + 1);
    memcpy(copy, text, len + 1);
    return copy;
}

static char* replaceCopy(char** slot, const char* text) {
    char* copy = Str_dup(text);
    free(*slot);
    *slot = copy;
    return copy;
}

const char* Str_afterLast(char c, const char* text) {
    if (!text) return nullptr;
    const char* last = c ? strrchr(text, c) : nullptr;
    if (!last) return s_empty;
    const size_t at = (size_t)(last - text);
    return replaceCopy(&s_util.afterLastCopy, text) + at + 1;
}

const char* Str_beforeLast(char c, const char* text) {
    if (!text) return nullptr;
    const char* last = c ? strrchr(text, c) : nullptr;
    if (!last) return s_empty;
    size_t at = (size_t)(last - text);
    char* copy = replaceCopy(&s_util.beforeLastCopy, text);
    memset(copy + at, 0, strlen(copy + at));
    while (at > 0 && copy[at - 1] == c) copy[--at] = 0;
    return copy;
}

// ---- Numbers of layer files
//
// One blank-separated number per call, as fscanf's %d and %f skip white
// space before it; unlike them, the whole word must be the number and an
// int out of range or a real that is not finite is an error, so a hostile
// file cannot push a count or a coordinate past what the loader checks.

constexpr int kNumberWordSize = 64;   // longest number word taken, zero byte included

static bool readNumberWord(FILE* file, char* out) {
    if (!file) return false;
    int c;
    do c = getc(file);
    while (c != EOF && isWhite(c));
    int n = 0;
    for (; c != EOF && !isWhite(c); c = getc(file)) {
        if (n >= kNumberWordSize - 1) return false;
        out[n++] = (char)c;
    }
    if (c != EOF) ungetc(c, file);
    out[n] = 0;
    return n > 0;
}

int Util_readInt(FILE* file, int* value) {
    char word[kNumberWordSize];
    if (!readNumberWord(file, word)) return 0;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(word, &end, 10);
    if (*end != 0 || errno == ERANGE || v < INT_MIN || v > INT_MAX) return 0;
    *value = (int)v;
    return 1;
}

int Util_readFloat(FILE* file, float* value) {
    char word[kNumberWordSize];
    if (!readNumberWord(file, word)) return 0;
    char* end = nullptr;
    const float v = strtof(word, &end);
    if (*end != 0 || !std::isfinite(v)) return 0;
    *value = v;
    return 1;
}

int Util_readInts(FILE* file, int* values, int n) {
    for (int i = 0; i < n; i++)
        if (!Util_readInt(file, &values[i])) return 0;
    return 1;
}

int Util_readFloats(FILE* file, float* values, int n) {
    for (int i = 0; i < n; i++)
        if (!Util_readFloat(file, &values[i])) return 0;
    return 1;
}

FILE* Util_openTextIn(const char* root, const char* folder, const char* file) {
    if (!root || !folder || !file) return nullptr;
    const std::string path = std::string(root) + folder + file;
    return Plat_openText(path.c_str());
}
