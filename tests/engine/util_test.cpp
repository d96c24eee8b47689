// util_test.cpp -- the text toolkit: result ring, fields, words, tokens, the
// number scanner, files with Windows paths and CR LF lines, value texts.
#include "util.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, so CR LF in a test text reaches the disk unchanged on
// every platform.
static void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// ---- Result ring

// Ten results stay kept; the eleventh takes the slot of the oldest.
TEST(UtilRing, TenResultsStayValid) {
    char* results[10];
    // The pointers themselves are kept, not copies of the texts, because the test is about whether
    // they stay valid.
    for (int i = 0; i < 10; i++) results[i] = Util_concat("r", std::to_string(i).c_str());
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(std::string(results[i]), "r" + std::to_string(i));
        EXPECT_GT(Util_ringBytes(results[i]), 0u) << "result " << i << " is still kept";
    }
    const char* eleventh = Util_concat("r", "10");
    // Just the pointer is passed here; its text must no longer be read once the slot has gone to
    // another result.
    EXPECT_EQ(Util_ringBytes(results[0]), 0u) << "the oldest gave its slot away";
    EXPECT_GT(Util_ringBytes(results[1]), 0u);
    EXPECT_GT(Util_ringBytes(eleventh), 0u);
}

// The slot about to be reused may hold an input: the new text is built first.
TEST(UtilRing, OldResultAsInputOfTheCallThatReusesItsSlot) {
    char* x = Util_concat("ab", "cd");
    // x and nine fillers occupy all ten slots, so the next call has to take the one of x.
    for (int i = 0; i < 9; i++) Util_concat("filler", nullptr);
    ASSERT_GT(Util_ringBytes(x), 0u) << "x is still kept before the eleventh call";
    const char* xx = Util_concat(x, x);
    EXPECT_STREQ(xx, "abcdabcd");
    EXPECT_EQ(Util_ringBytes(x), 0u) << "the call that read x took its slot";

    char* y = Util_replace("a-b", "-", "+", 0);
    for (int i = 0; i < 9; i++) Util_tempBuffer(4);
    // The same for Util_replace: y is "a+b" and its slot is next in line when it is read as the
    // input.
    EXPECT_STREQ(Util_replace(y, "+", "--", 0), "a--b");
}

// A line that is still valid when Util_tokenAt starts must stay readable
// for the whole walk, even when the walk's own results reach its slot (the
// sanitizer reports a read of the freed line otherwise).
TEST(UtilRing, TokenAtWalksALineWhoseSlotItsWalkWouldReuse) {
    // The number of fillers moves the line's slot along the ring. With nine, the walk's first
    // result would take it; with six, the fourth would, if each token uses one slot.
    for (int fillers = 0; fillers < 10; fillers++) {
        SCOPED_TRACE(fillers);
        char* line = Util_concat("aa bb cc dd", nullptr);
        for (int i = 0; i < fillers; i++) Util_tempBuffer(1);
        EXPECT_STREQ(Util_tokenAt(4, line), "dd");
    }
}

TEST(UtilRing, TempBufferHoldsLenPlusTen) {
    char* b = Util_tempBuffer(5);
    // The size is the requested length plus ten: 5 + 10 = 15.
    EXPECT_EQ(Util_ringBytes(b), 15u);
    memset(b, 'x', 15);   // and the sanitizer catches a short buffer
    char* z = Util_tempBuffer(-3);
    EXPECT_EQ(Util_ringBytes(z), 10u) << "a negative length counts as 0";
    memset(z, 0, 10);
    const char* empty = Util_concat(nullptr, nullptr);
    EXPECT_STREQ(empty, "");
    // Two null parts count as empty texts, so what remains is 0 + 10.
    EXPECT_EQ(Util_ringBytes(empty), 10u);
    EXPECT_EQ(Util_ringBytes(Util_concat("abc", "de")), 15u) << "the text, its zero and the slack";
}

// ---- Fields and words

TEST(UtilText, Delimiters) {
    const char* yes = "\t\n\r &()*+,-/:;<=>[]|";
    // The loop ends at the terminator, so the zero character itself is checked in the second list.
    for (const char* p = yes; *p; p++) {
        SCOPED_TRACE(int(*p));
        EXPECT_EQ(Util_isDelimiter(*p), 1);
    }
    // The zero is there because a strchr over a delimiter string would find its terminator. The
    // last two are negative where char is signed, which a careless table index would not survive.
    const char no[] = {'a', 'Z', '0', '.', '#', '_', '@', '\0', (char)0xE9, (char)0xA0};
    for (char c : no) {
        SCOPED_TRACE(int((unsigned char)c));
        EXPECT_EQ(Util_isDelimiter(c), 0);
    }
}

TEST(UtilText, Fields) {
    struct FieldCase { const char* name; const char* text; int n; const char* expected; };
    const FieldCase cases[] = {
        {"field 3 after an empty field", "a,,b", 3, "b"},
        {"the empty field counts", "a,,b", 2, ""},
        {"first field", "a,,b", 1, "a"},
        {"n below 1 gives the first", "a,,b", -4, "a"},
        {"past the last field is empty", "a,,b", 4, ""},
        {"leading separator: empty first field", ",x", 1, ""},
        {"leading separator: second field", ",x", 2, "x"},
        {"null text", nullptr, 1, ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields are numbered from 1 and empty ones keep their number, unlike the words of
        // Util_split: in "a,,b" the b is field 3 but the second word.
        EXPECT_STREQ(Util_field(c.text, c.n, ','), c.expected);
    }
}

TEST(UtilText, SplitSkipsEmptyWordsAndCuts) {
    // Starts at a value no split gives, so a count left unset would be noticed.
    int count = -1;
    // The table belongs to the function and is filled again by the next split, so the words must
    // be used or copied before that. The caller frees nothing.
    char** w = Util_split("a,,b", ',', &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(w[0], "a");
    EXPECT_STREQ(w[1], "b");

    w = Util_split(",,x,,", ',', &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(w[0], "x");

    // A null or empty text leaves the table as the last split made it.
    w = Util_split("", ',', &count);
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(w[0], "x");

    const std::string longWord(150, 'q');
    // The input is a temporary that is gone after this statement, yet the words are read below, so
    // the table must hold copies.
    w = Util_split((longWord + ",next").c_str(), ',', &count);
    ASSERT_EQ(count, 2);
    // A word keeps at most 99 characters. The other 51 are dropped and do not turn up as a word of
    // their own.
    EXPECT_EQ(strlen(w[0]), 99u);
    EXPECT_STREQ(w[1], "next");

    std::string many;
    for (int i = 0; i < 120; i++) many += std::to_string(i) + ".";
    w = Util_split(many.c_str(), '.', &count);
    // The table stops at 99 words; the rest of the 120 are ignored. The texts count from 0, so
    // word 98 is "98".
    EXPECT_EQ(count, 99);
    EXPECT_STREQ(w[98], "98");
}

TEST(UtilText, CountOccurrences) {
    struct CountCase { const char* name; const char* text; const char* pattern; int expected; };
    const CountCase cases[] = {
        {"matches do not overlap", "aaaa", "aa", 2},
        {"plain", "a\\b\\c", "\\", 2},
        {"none", "abc", "x", 0},
        {"empty pattern matches nothing", "abc", "", 0},
        {"null text", nullptr, "a", 0},
        {"null pattern", "abc", nullptr, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The search goes on behind each match: "aaaa" holds "aa" at 0 and at 2, while counting
        // overlaps would give 3.
        EXPECT_EQ(Util_countOccurrences(c.text, c.pattern), c.expected);
    }
}

// ---- Tokens

TEST(UtilTokens, NextToken) {
    const char* text = "  (foo+bar)";
    const char* rest = nullptr;
    EXPECT_STREQ(Util_nextToken(text, &rest), "foo");
    // The rest starts at the delimiter that ended the token, not behind it; the next call skips it
    // as a leading one.
    EXPECT_STREQ(rest, "+bar)");

    // A point may stand inside a token, as in 7.25 below, but cannot begin one. The result is null
    // although the point is no delimiter.
    const char* other = "  .5";
    rest = other;
    EXPECT_EQ(Util_nextToken(other, &rest), nullptr);
    EXPECT_EQ(rest, other);   // untouched

    // The second argument is optional; null means the caller does not want the rest.
    EXPECT_STREQ(Util_nextToken("#12 x", nullptr), "#12");
    EXPECT_STREQ(Util_nextToken("\r\n\t7.25;", nullptr), "7.25");
    EXPECT_EQ(Util_nextToken("  ", nullptr), nullptr);
    EXPECT_EQ(Util_nextToken(nullptr, &rest), nullptr);
}

TEST(UtilTokens, TokenAt) {
    EXPECT_STREQ(Util_tokenAt(1, "12 103\n"), "12");
    EXPECT_STREQ(Util_tokenAt(2, "12 103\r\n"), "103");
    // Tokens are numbered from 1. Past the last one the answer is null, where Util_field gives an
    // empty text.
    EXPECT_EQ(Util_tokenAt(3, "12 103\n"), nullptr);
    EXPECT_EQ(Util_tokenAt(0, "12"), nullptr);
    EXPECT_EQ(Util_tokenAt(-1, "12"), nullptr);
    // Twelve tokens: more than the ring holds, the last one is what counts.
    EXPECT_STREQ(Util_tokenAt(12, "a b c d e f g h i j k l m"), "l");
}

TEST(UtilTokens, CopyTokenRespectsItsCapacity) {
    // Room for seven characters and the terminator, so the ten of "Ship_Alpha" do not fit.
    char out[8];
    int atEnd = -1;
    const char* text = "Ship_Alpha\tB";
    const char* p = Util_copyToken(text, out, sizeof out, &atEnd);
    EXPECT_STREQ(out, "Ship_Al");   // cut, terminated
    // The position moves past the whole token even when the copy was cut, so a caller can carry on
    // with the next one.
    EXPECT_EQ(p, text + 10);        // still the delimiter's position
    EXPECT_EQ(atEnd, 0);

    p = Util_copyToken("abc", out, sizeof out, &atEnd);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(*p, '\0');

    const char* lead = ",x";
    // A leading delimiter is not skipped: the token is empty and the position does not move. A
    // loop over a line must step over the delimiter itself, or it would stay there.
    EXPECT_EQ(Util_copyToken(lead, out, sizeof out, &atEnd), lead);
    EXPECT_STREQ(out, "");

    EXPECT_EQ(Util_copyToken(nullptr, out, sizeof out, &atEnd), nullptr);
    EXPECT_EQ(atEnd, 1);

    out[0] = 'z';
    Util_copyToken("abc", out, 0, &atEnd);   // no room: nothing written
    EXPECT_EQ(out[0], 'z');
}

TEST(UtilTokens, ReplaceChar) {
    // A writable array, not a literal, because the characters are replaced in place.
    char text[] = "a/b/c";
    Util_replaceChar('/', '\\', text);
    EXPECT_STREQ(text, "a\\b\\c");
    // A null text has nothing to show for it; the call merely has to return.
    Util_replaceChar('a', 'b', nullptr);
}

// ---- Numbers and lines

struct NumberCase {
    const char* name;
    const char* text;
    float value;
    // Where this is 1, the rows expect the value 0 and the stop 0: a refused number consumes
    // nothing.
    int error;
    int stop;   // offset of the returned position
};
// The stop is on the character that ended the number: "12.5" followed by a tab stops at 4. Blanks
// are passed over even between digits, so "1 2" reads as 12. The limits are tested from both sides
// for the mantissa, 29 characters accepted and 30 refused. 1e39 is refused because the largest
// float is about 3.4e38.
static const NumberCase kNumbers[] = {
    {"stops at the separator", "12.5\tx", 12.5f, 0, 4},
    {"exponent, stops at LF", "-3e2\nnext", -300.0f, 0, 4},
    {"leading blank, runs to the end", " 7", 7.0f, 0, 2},
    {"negative exponent", "5e-1", 0.5f, 0, 4},
    {"leading separators are skipped", "\t\t4\t", 4.0f, 0, 3},
    {"one leading LF is skipped", "\n5", 5.0f, 0, 2},
    {"blanks inside are skipped", "1 2\t", 12.0f, 0, 3},
    {"29 mantissa characters", "12345678901234567890123456789", 1.2345679e28f, 0, 29},
    {"two signs", "+-1", 0, 1, 0},
    {"leading point", ".5", 0, 1, 0},
    {"upper-case E is not an exponent", "1.5E3", 0, 1, 0},
    {"empty", "", 0, 1, 0},
    {"only a line end", "\n", 0, 1, 0},
    {"a second LF ends nothing", "\n\n5", 0, 1, 0},
    {"separators only", "\t\t", 0, 1, 0},
    {"30 mantissa characters", "123456789012345678901234567890", 0, 1, 0},
    {"10 exponent characters", "1e1234567890", 0, 1, 0},
    {"exponent without mantissa is 0", "e5", 0, 0, 2},
    {"sign alone is 0", "-\t", 0, 0, 1},
    {"plus alone at the end is 0", "+", 0, 0, 1},
    {"letters", "abc", 0, 1, 0},
    {"CR is not part of a number", "4\r\n", 0, 1, 0},
    {"overflow is not finite", "1e39", 0, 1, 0},
    {"huge mantissa overflows", "9999999999999999999999999e20", 0, 1, 0},
};

TEST(UtilNumbers, ParseNumber) {
    for (const NumberCase& c : kNumbers) {
        SCOPED_TRACE(c.name);
        // Both outputs start at -1, which no row expects, so an output the parser leaves unwritten
        // fails the case.
        float v = -1;
        int err = -1;
        const char* p = Util_parseNumber(c.text, '\t', &v, &err);
        EXPECT_EQ(err, c.error);
        EXPECT_FLOAT_EQ(v, c.value);
        EXPECT_EQ(p - c.text, c.stop);
    }
    float v;
    int err;
    EXPECT_EQ(Util_parseNumber(nullptr, '\t', &v, &err), nullptr);
    EXPECT_EQ(err, 1);
}

// The way a loader walks a line: each call starts at the previous stop.
TEST(UtilNumbers, WalksALine) {
    const char* line = "1\t-2.5\t3e1\n4";
    float got[3];
    const char* p = line;
    int err = 0;
    // The previous call stopped on the tab, and leading separators are skipped, so p needs no step
    // in between.
    for (float& g : got) {
        p = Util_parseNumber(p, '\t', &g, &err);
        ASSERT_EQ(err, 0);
    }
    EXPECT_FLOAT_EQ(got[0], 1);
    EXPECT_FLOAT_EQ(got[1], -2.5f);
    EXPECT_FLOAT_EQ(got[2], 30);
    // The walk ends on the LF. As one leading LF is skipped, a further call would read the 4 of
    // the next line, so a caller that wants whole lines has to check for it.
    EXPECT_EQ(*p, '\n');
}

TEST(UtilNumbers, SkipLines) {
    const char* t = "a\nb\nc";
    EXPECT_STREQ(Util_skipLines(t, 2), "c");
    EXPECT_STREQ(Util_skipLines(t, 9), "c");   // stops after the last line end
    EXPECT_STREQ(Util_skipLines(t, 0), t);
    // A lone CR ends a line here, whereas Util_readFile leaves one in the text as an ordinary
    // character.
    EXPECT_STREQ(Util_skipLines("a\rb", 1), "b");
    EXPECT_EQ(Util_skipLines(nullptr, 1), nullptr);
}

// ---- Files

// A scratch data root with the Windows-named folders a layer file lives in.
class UtilFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv_scratchDir();
        // The folders are made in mixed case; the tests ask for them in other spellings, so a
        // lookup has to ignore case.
        fs::create_directories(root / "Data" / "Elev");
    }
    // The root keeps its own slashes and rest brings backslashes, so the path under test mixes
    // both kinds.
    std::string windowsPath(const char* rest) { return root.string() + rest; }
    fs::path root;
};

TEST_F(UtilFiles, ReadFileDropsCrOfCrLf) {
    writeFile(root / "Data" / "Elev" / "grid.txt", "3\r\n1\t2\r\nlone\rcr\r\n");
    char* text = Util_readFile(windowsPath("\\data\\elev\\GRID.TXT").c_str());
    ASSERT_NE(text, nullptr);
    // A CR goes only when an LF follows: the one between "lone" and "cr" stays.
    EXPECT_STREQ(text, "3\n1\t2\nlone\rcr\n");
    // This text is the caller's to free, unlike the results kept in the ring.
    free(text);

    writeFile(root / "empty.txt", "");
    text = Util_readFile((root / "empty.txt").c_str());
    // An empty file gives an empty text; null is kept for a file that cannot be read, such as a
    // missing one or a folder.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    free(text);

    EXPECT_EQ(Util_readFile(windowsPath("\\data\\elev\\none.txt").c_str()), nullptr);
    EXPECT_EQ(Util_readFile(windowsPath("\\data").c_str()), nullptr);
    EXPECT_EQ(Util_readFile(""), nullptr);
    EXPECT_EQ(Util_readFile(nullptr), nullptr);
}

TEST_F(UtilFiles, ExistsAndSizeThroughWindowsPaths) {
    writeFile(root / "Data" / "Elev" / "x.elev", "12345");
    EXPECT_EQ(Util_fileExists(windowsPath("\\DATA\\elev\\x.elev").c_str()), 1);
    EXPECT_EQ(Util_fileSize(windowsPath("\\DATA\\elev\\x.elev").c_str()), 5);
    EXPECT_EQ(Util_fileExists(windowsPath("\\data\\elev").c_str()), 0);   // a folder
    EXPECT_EQ(Util_fileExists(windowsPath("\\data\\elev\\y.elev").c_str()), 0);
    // A missing file has size 0, just as an empty one would, so the size alone does not tell
    // whether a file exists.
    EXPECT_EQ(Util_fileSize(windowsPath("\\data\\elev\\y.elev").c_str()), 0);
    EXPECT_EQ(Util_fileExists(""), 0);
    EXPECT_EQ(Util_fileExists(nullptr), 0);
    EXPECT_EQ(Util_fileSize(nullptr), 0);
}

TEST_F(UtilFiles, ReadWordFromACrLfFile) {
    // Longer than the 1023 characters a word may keep.
    const std::string longWord(2000, 'w');
    writeFile(root / "words.geo", "***\r\nNorth@Sea\t12\r\n" + longWord + " after\r\n");
    FILE* f = fopen((root / "words.geo").c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The line of asterisks reads as an empty word, the same answer as at the end of the file, so
    // an empty word does not prove that the file is over.
    EXPECT_STREQ(Util_readWord(f), "");
    // The @ in the file comes back as a blank, which lets a name of two parts be stored as one
    // word.
    EXPECT_STREQ(Util_readWord(f), "North Sea");
    int n = 0;
    EXPECT_EQ(fscanf(f, "%d", &n), 1);   // the white space after a word is read too
    EXPECT_EQ(n, 12);
    EXPECT_EQ(strlen(Util_readWord(f)), 1023u);
    EXPECT_STREQ(Util_readWord(f), "after");   // the cut word's rest is skipped
    EXPECT_STREQ(Util_readWord(f), "");        // end of file
    fclose(f);
    EXPECT_STREQ(Util_readWord(nullptr), "");
}

TEST(UtilPaths, BaseName) {
    struct BaseCase { const char* name; const char* path; const char* expected; };
    const BaseCase cases[] = {
        {"Windows path", "C:\\data\\coast.cst", "coast.cst"},
        {"a separator in the first position is not seen", "/coast.cst", "/coast.cst"},
        {"mixed separators", "a\\b/c.dot", "c.dot"},
        {"trailing separator", "dir/", ""},
        {"no separator", "name", "name"},
        {"null", nullptr, ""},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Util_baseName(c.path), c.expected);
    }
}

TEST(UtilText, Replace) {
    struct ReplaceCase {
        const char* name;
        const char* text;
        const char* pattern;
        const char* with;
        // When not 0, the replacement stops after the first match.
        int firstOnly;
        const char* expected;
    };
    // Text already put in is not searched again: with "a" replaced by "aa", "aa" becomes "aaaa"
    // and the work ends. A null replacement removes the pattern, as an empty one does.
    const ReplaceCase cases[] = {
        {"all", "a/b/c", "/", "\\", 0, "a\\b\\c"},
        {"first only", "a/b/c", "/", "\\", 1, "a\\b/c"},
        {"longer replacement", "xax", "x", "yyy", 0, "yyyayyy"},
        {"the replacement holds the pattern", "aa", "a", "aa", 0, "aaaa"},
        {"removal", "a--b--", "--", "", 0, "ab"},
        {"null with removes", "a-b", "-", nullptr, 0, "ab"},
        {"empty pattern gives a copy", "abc", "", "x", 0, "abc"},
        {"null pattern gives a copy", "abc", nullptr, "x", 0, "abc"},
        {"no match", "abc", "z", "x", 0, "abc"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Util_replace(c.text, c.pattern, c.with, c.firstOnly), c.expected);
    }
    // A null text gives null, while a null pattern above still gives a copy.
    EXPECT_EQ(Util_replace(nullptr, "a", "b", 0), nullptr);
    // The argument order differs from Util_replace: pattern and replacement come first, the text
    // last.
    EXPECT_STREQ(Util_replaceAll("/", "\\", "x/y/z"), "x\\y\\z");
}

// ---- Texts of values

TEST(UtilValues, FormatTime) {
    struct TimeCase { const char* name; double seconds; const char* expected; };
    // Days appear only beyond 86400 seconds, so a full day still reads 24:00:00, while 90000 is
    // one day and 3600 seconds. A month counts as 30 days: forty days are 1m/10d, but thirty days
    // and an hour still show as 30d. Fractions are cut, not rounded.
    const TimeCase cases[] = {
        {"zero", 0, "00:00:00"},
        {"last second of a day", 86399, "23:59:59"},
        {"a full day still in hours", 86400, "24:00:00"},
        {"a day and an hour", 90000, "1d-01:00:00"},
        {"two days, one hour, one second", 2 * 86400 + 3601, "2d-01:00:01"},
        {"thirty days", 30 * 86400 + 3600, "30d-01:00:00"},
        {"forty days", 40 * 86400, "1m/10d-00:00:00"},
        {"fraction below the second", 59.9, "00:00:59"},
        {"not a number", NAN, "00:00:00"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Util_formatTime(c.seconds), c.expected);
    }
}

TEST(UtilValues, FormatLatitudeLongitude) {
    EXPECT_STREQ(Util_formatLatitude(-12.5), "S12:30:0.0");
    EXPECT_STREQ(Util_formatLatitude(45.25), "N45:15:0.0");
    // Zero takes the letter of the negative side, S here and W for the longitude; N and E need a
    // value above 0.
    EXPECT_STREQ(Util_formatLatitude(0.0), "S00:00:0.0");
    EXPECT_STREQ(Util_formatLongitude(0.0), "W000:00:0.0");
    // Worked out: 0.5125 degrees are 30.75 minutes, and 0.75 minutes are 45.0 seconds. Longitude
    // degrees are padded to three digits, those of a latitude to two, and the seconds not at all.
    EXPECT_STREQ(Util_formatLongitude(121.5125), "E121:30:45.0");
    EXPECT_STREQ(Util_formatLongitude(-8.75), "W008:45:0.0");
    // Out-of-range input stays within the text's buffer.
    EXPECT_LT(strlen(Util_formatLongitude(1e300)), 64u);
}

TEST(UtilValues, ColorFromInt) {
    float r, g, b;
    // Red is the lowest byte, then green, then blue: 0x00FF8000 gives 0x00, 0x80 = 128 and 0xFF.
    Util_colorFromInt(0x00FF8000, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    // Outputs that are not wanted may be null and are passed over.
    Util_colorFromInt(0x12345678, nullptr, &g, nullptr);
    EXPECT_FLOAT_EQ(g, 0x56 / 255.0f);
}

// ---- Copies

TEST(UtilCopies, WindowSizeText) {
    EXPECT_STREQ(Str_beforeLast('x', "1280x800"), "1280");
    EXPECT_STREQ(Str_afterLast('x', "1280x800"), "800");
    // A run of separators counts as one cut, so neither side keeps a stray x.
    EXPECT_STREQ(Str_beforeLast('x', "1280xxx800"), "1280");
    EXPECT_STREQ(Str_afterLast('x', "1280xxx800"), "800");
    // Without a separator both functions give an empty text, not the whole input, so a caller can
    // tell that the size was incomplete.
    EXPECT_STREQ(Str_beforeLast('x', "1000"), "");
    EXPECT_STREQ(Str_afterLast('x', "1000"), "");
    EXPECT_STREQ(Str_afterLast('x', "800x"), "");
    EXPECT_EQ(Str_beforeLast('x', nullptr), nullptr);
    EXPECT_EQ(Str_afterLast('x', nullptr), nullptr);
}

// Each function's previous copy may be its input.
TEST(UtilCopies, OwnPreviousResultAsInput) {
    const char* a = Str_beforeLast('.', "a.b.c");
    // The first call left "a.b", which is now read while its own replacement is made; the new copy
    // must be finished before the old one goes.
    EXPECT_STREQ(Str_beforeLast('.', a), "a");
    const char* b = Str_afterLast('/', "dir/name.ext");
    EXPECT_STREQ(Str_afterLast('.', b), "ext");
}

TEST(UtilCopies, Dup) {
    // A plain heap copy, owned by the caller and released with free; it takes no slot of the ring.
    char* d = Str_dup("text");
    EXPECT_STREQ(d, "text");
    free(d);
    EXPECT_EQ(Str_dup(nullptr), nullptr);
}
