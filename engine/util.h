// util.h -- the small text toolkit: fields, words and tokens of layer files,
// a decimal scanner, paths and whole-file reads, time and angle texts.
//
// Where results live (callers never free them unless said so):
//   - the rotating buffers: a ring of 10 results shared by every function
//     here that says "ring"; a result stays valid until 10 further ring
//     results have been made. Inputs may be older ring results:
//     each result is built before its slot's old text is freed;
//   - the word table of Util_split (overwritten by the next split);
//   - the word buffer of Util_readWord (overwritten by the next read);
//   - one static copy each for Str_afterLast and Str_beforeLast.
// Single engine thread only: none of this is re-entrant.
#pragma once
#include <cstddef>
#include <cstdio>

// TAB LF CR blank & ( ) * + , - / : ; < = > [ ] |
int Util_isDelimiter(char c);

// Ring: a fresh buffer of len + 10 bytes (a negative len counts as 0).
// Its contents are undefined; the caller fills it.
char* Util_tempBuffer(int len);
// Ring: a followed by b; a null text counts as empty.
char* Util_concat(const char* a, const char* b);
// The bytes of the ring buffer that holds `result` while the ring still
// keeps it; 0 once ten further results have taken its slot (or for a text
// the ring never made).
size_t Util_ringBytes(const char* result);
// Ring: the n-th field (n of 1 or less: the first) of fields separated by
// single `sep` characters; empty fields count, a missing field is empty.
char* Util_field(const char* text, int n, char sep);

constexpr int kUtilWordCount = 100;   // buffers in the word table
constexpr int kUtilWordSize = 100;    // bytes per word, zero byte included
// Words of `text` between runs of `sep` into the word table (at most 99
// words of at most 99 characters; a longer run is cut). *count := the number
// of words. A null or empty text leaves the table as it was, *count 0.
char** Util_split(const char* text, char sep, int* count);
// Creates the word table on first use, each word empty; later calls do nothing.
void Util_resetWordTable();
// Non-overlapping matches of pattern in text; 0 for a null or empty either.
int Util_countOccurrences(const char* text, const char* pattern);

// Ring: skips delimiters, then the run up to the next delimiter, when it
// starts with a letter, a digit or '#'; null otherwise (rest untouched).
// *rest := the character after the run when rest is not null.
char* Util_nextToken(const char* text, const char** rest);
// Ring: the n-th token (n from 1) as Util_nextToken walks; null when n < 1
// or the text runs out of tokens. Only the result takes a ring slot.
char* Util_tokenAt(int n, const char* text);
// Copies the run from `text` up to the first delimiter (or the end) into
// out, at most outSize - 1 characters and always a zero byte (nothing is
// written when outSize < 1). Returns the position of that delimiter or of
// the end, also when the copy was cut. *atEnd := 1 and null for a null text.
const char* Util_copyToken(const char* text, char* out, int outSize, int* atEnd);
// Replaces every `from` in text by `to`, in place; a null text is ignored.
void Util_replaceChar(char from, char to, char* text);

// Word buffer: one blank-separated word of the file (at most 1023
// characters; the rest of a longer word is skipped) and the white space
// after it. "***" gives the empty text; each '@' becomes a blank. CR counts
// as white space. At the end of the file (or a null file): the empty text.
const char* Util_readWord(FILE* file);

// Scans one decimal number: skips one leading LF, blanks and `sep`s before
// it, then sign, digits, '.', and a lower-case 'e' exponent. Stops at the
// next `sep`, LF or end, which it does not consume, and returns that
// position. Errors (*error := 1, *value := 0, returns p): empty text, a
// character out of place, more than 29 mantissa or 9 exponent characters,
// no mantissa digit, a value that is not finite.
const char* Util_parseNumber(const char* p, char sep, float* value, int* error);
// The position after n line ends: each is the next LF, or the next CR when
// no LF follows at all. Stops after the last one found.
const char* Util_skipLines(const char* p, int n);

// Paths go through Plat_resolvePath (plat_fs.h) before they are opened.
// Size in bytes; 0 when the file cannot be examined.
long Util_fileSize(const char* path);
// The part after the last '\\' or '/' (not counting one in the first
// position); the empty text for null.
const char* Util_baseName(const char* path);
// 1 when the path opens for reading as a file, else 0 (null or empty path: 0).
int Util_fileExists(const char* path);

// Ring: text with each non-overlapping `pattern` (or only the first when
// firstOnly) replaced by `with`. A null or empty pattern gives a copy; a
// null `with` counts as empty; a null text gives null.
char* Util_replace(const char* text, const char* pattern, const char* with, int firstOnly);
// Ring: Util_replace(text, pattern, with, 0).
char* Util_replaceAll(const char* pattern, const char* with, const char* text);

// The whole file as a zero-terminated text with the CR of each CR LF
// dropped; a new heap buffer the caller frees with free(). Null when the
// path is null or empty or the file does not open.
char* Util_readFile(const char* path);

// Ring: "hh:mm:ss" up to 24 h, "Dd-hh:mm:ss" up to 30 days, then
// "Mm/Dd-hh:mm:ss" with months of 30 days.
char* Util_formatTime(double seconds);
// 0x00BBGGRR into three floats 0..1; null outputs are skipped.
void Util_colorFromInt(int rgb, float* r, float* g, float* b);
// Ring: "N12:30:0.0" / "S..." (positive is north) and "E012:30:0.0" / "W...".
char* Util_formatLatitude(double degrees);
char* Util_formatLongitude(double degrees);

// A heap copy the caller frees with free(); null for null.
char* Str_dup(const char* text);
// The text after the last c, in the function's static copy; the empty text
// when c is not in it; null for null.
const char* Str_afterLast(char c, const char* text);
// The text before the last run of c ("1280xx800" gives "1280"), in the
// function's static copy; the empty text when c is not in it; null for null.
const char* Str_beforeLast(char c, const char* text);

// ---- Numbers of layer files
// The next blank-separated word of the file as one decimal int (in int
// range) or one finite real. 1 and *value set; 0 at the end of the file or
// when the word is not wholly such a number (*value untouched).
int Util_readInt(FILE* file, int* value);
int Util_readFloat(FILE* file, float* value);
// n such numbers in a row into values; 0 at the first that is missing.
int Util_readInts(FILE* file, int* values, int n);
int Util_readFloats(FILE* file, float* values, int n);
// Opens root + folder + file as a text file (Plat_openText); null when
// root is null (an unset variable) or the file does not open.
FILE* Util_openTextIn(const char* root, const char* folder, const char* file);
