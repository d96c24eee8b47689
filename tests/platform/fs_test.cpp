// fs_test.cpp -- Windows-style paths on real folders, and text streams that
// read CR LF as LF.
#include "plat_fs.h"
#include "test_env.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

// Checks the platform layer's path lookup, opening, file sizes and CR LF reading against real
// files. The PathTree fixture builds a folder tree and makes it the current directory, so relative
// names in the tests resolve there, and TearDown goes back to the saved directory. Files are
// written in binary mode, so the bytes on disk are exactly those given and the text tests control
// where each CR stands.
static void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A scratch tree, entered as the current directory so relative paths meet it:
//   Data/Elev/x.elev   bin/harbour   Ab/  aB/
class PathTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv_scratchDir();
        fs::create_directories(root / "Data" / "Elev");
        fs::create_directories(root / "bin");
        fs::create_directories(root / "Ab");
        // Ab and aB differ only in case, so the tree needs a case-sensitive file system; elsewhere
        // both calls would meet one folder and the ambiguous lookup would have nothing to choose
        // between.
        fs::create_directories(root / "aB");
        writeFile(root / "Data" / "Elev" / "x.elev", "1\n");
        writeFile(root / "bin" / "harbour", "");
        // Taken before the next line moves away, because TearDown has no other record of the
        // earlier directory.
        saved = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override { fs::current_path(saved); }
    fs::path root;
    fs::path saved;
};

struct ResolveCase { const char* name; const char* in; const char* expected; };
// Results are compared as exact strings, so separators and a trailing slash count. For "ab" two
// folders match, and Ab wins because 'A' (0x41) sorts before 'a' (0x61).
static const ResolveCase kResolve[] = {
    {"backslashes and a lower-case folder", "Data\\elev", "Data/Elev"},
    {"all lower case", "data/elev", "Data/Elev"},
    {"already exact", "Data/Elev", "Data/Elev"},
    {"every component in another case", "DATA\\ELEV\\X.ELEV", "Data/Elev/x.elev"},
    {"a new file in a found folder keeps its name", "data\\elev\\New.elev", "Data/Elev/New.elev"},
    {"the rest after a missing folder is kept", "data\\Missing\\Sub\\f.txt", "Data/Missing/Sub/f.txt"},
    {"program name loses .exe and finds its case", "BIN\\Harbour.EXE", "bin/harbour"},
    {".exe goes also when nothing exists", "tool.exe", "tool"},
    {"a name that is only .exe stays", "bin\\.exe", "bin/.exe"},
    {".exe only at the end of the last component", "bin.exe\\harbour", "bin.exe/harbour"},
    {"trailing separator stays", "data\\", "Data/"},
    {"dot components pass", ".\\data\\.\\elev\\..\\ELEV", "./Data/./Elev/../Elev"},
    {"drive prefix is not special", "C:\\data", "C:/data"},
    {"ambiguous case picks the byte-wise smallest", "ab", "Ab"},
    {"empty stays empty", "", ""},
};

TEST_F(PathTree, ResolvesWindowsStylePaths) {
    for (const ResolveCase& c : kResolve) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plat_resolvePath(c.in), c.expected);
    }
    EXPECT_EQ(Plat_resolvePath(nullptr), "");
}

TEST_F(PathTree, ResolvesAbsolutePaths) {
    std::string windows = root.string() + "\\data\\ELEV\\x.ELEV";
    EXPECT_EQ(Plat_resolvePath(windows.c_str()), (root / "Data" / "Elev" / "x.elev").string());
    // The found path opens.
    FILE* f = Plat_open(windows.c_str(), "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

TEST_F(PathTree, OpenRefusesFoldersAndCreatesInFoundFolders) {
    EXPECT_EQ(Plat_open("data\\elev", "r"), nullptr);
    FILE* f = Plat_open("DATA\\elev\\made.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs("abc", f);
    fclose(f);
    EXPECT_TRUE(fs::exists(root / "Data" / "Elev" / "made.txt"));
    // The three bytes of "abc" are sure to be in the file only once fclose has flushed them, so
    // the size is asked for after it.
    EXPECT_EQ(Plat_fileSize("data/elev/MADE.txt"), 3);
    EXPECT_EQ(Plat_fileSize("data/elev/none.txt"), -1);
}

// A FIFO would block an ordinary open until some writer came: it is
// refused at once for every mode, like a missing file.
TEST_F(PathTree, NonRegularFilesAreRefusedAtOnce) {
    ASSERT_EQ(mkfifo((root / "Data" / "Elev" / "pipe.elev").c_str(), 0600), 0);
    // Opening a FIFO to write waits for a reader just as reading waits for a writer, so an open
    // that did not refuse could hang the test instead of failing it.
    const char* modes[] = {"r", "rb", "r+", "w", "a"};
    for (const char* m : modes) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Plat_open("data\\elev\\pipe.elev", m), nullptr);
    }
    EXPECT_EQ(Plat_openText("data/elev/pipe.elev"), nullptr);
    EXPECT_EQ(Plat_open("/dev/null", "r"), nullptr) << "a device is no data file";
    FILE* f = Plat_open("data/elev/made.txt", "w");
    ASSERT_NE(f, nullptr) << "a regular file still opens";
    fclose(f);
}

TEST_F(PathTree, StreamSizeIsTheOpenedFile) {
    writeFile(root / "size.txt", "12345");
    FILE* f = Plat_open("SIZE.TXT", "r");
    ASSERT_NE(f, nullptr);
    // Replacing the file behind the path does not change the open stream's size.
    fs::remove(root / "size.txt");
    writeFile(root / "size.txt", "1");
    EXPECT_EQ(Plat_streamSize(f), 5);
    fclose(f);
    EXPECT_EQ(Plat_streamSize(nullptr), -1);
}

// ---- Text streams

static std::string readAll(FILE* f) {
    std::string s;
    char buf[333];   // odd size: reads end at every kind of place
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

TEST_F(PathTree, TextStreamDropsTheCrOfCrLf) {
    struct TextCase { const char* name; std::string file; std::string expected; };
    const TextCase cases[] = {
        {"CR LF lines", "a\r\nb\r\n", "a\nb\n"},
        {"a lone CR stays", "a\rb\n", "a\rb\n"},
        {"CR CR LF keeps one CR", "a\r\r\nb", "a\r\nb"},
        {"a CR at the end stays", "end\r", "end\r"},
        {"LF lines pass", "x\ny\n", "x\ny\n"},
        {"empty file", "", ""},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(root / "t.txt", c.file);
        FILE* f = Plat_openText("T.txt");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readAll(f), c.expected);
        fclose(f);
    }
    EXPECT_EQ(Plat_openText("missing.txt"), nullptr);
    EXPECT_EQ(Plat_openText("data"), nullptr);
}

// Many lines make the CR fall at the end of the stream's internal reads too.
TEST_F(PathTree, TextStreamAcrossBufferEdgesAndRewind) {
    std::string file, expected;
    for (int i = 0; i < 20000; i++) {
        const std::string line = std::string((size_t)(i % 13), 'x') + std::to_string(i);
        file += line + (i % 5 == 0 ? "\r" : "") + "\r\n";
        expected += line + (i % 5 == 0 ? "\r" : "") + "\n";
    }
    writeFile(root / "big.txt", file);
    FILE* f = Plat_openText("big.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), expected);
    // The position counts bytes as delivered, not as stored; the file itself is 20000 bytes
    // longer, one dropped CR for each line.
    EXPECT_EQ(ftell(f), (long)expected.size());
    rewind(f);
    char line[64];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "0\r\n");   // line 0 had an extra CR before its CR LF
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "x1\n");
    int n = -1;
    EXPECT_EQ(fscanf(f, " xx%d", &n), 1);
    EXPECT_EQ(n, 2);
    fclose(f);
}
