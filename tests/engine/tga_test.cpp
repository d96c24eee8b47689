// tga_test.cpp -- the sprite loader: result codes on generated files, the
// search under the data root, and good files uploaded and drawn on a quad.
#include "tga.h"

#include "gl_fixture.h"
#include "test_env.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// ---- Fixture files

struct TgaFixture {
    // Length of the image id, which sits between the 18-byte header and the pixels.
    int idLength = 0;
    int colorMapType = 0;
    // In the TGA format 2 is uncompressed true colour, so a default fixture is a plain 4 x 4 file
    // of 32 bits.
    int imageType = 2;
    int width = 4;
    int height = 4;
    int bits = 32;
    int cutPixelBytes = 0;   // bytes left off the end of the pixel data
};

// Pixel i of a fixture: file bytes are in file order (B, G, R, A for 32 bits).
static std::vector<uint8_t> tgaBytes(const TgaFixture& s, const std::vector<uint8_t>& pixels) {
    // The header starts as zeros, so the fields not set below, such as the colour-map description
    // and the origin, stay 0.
    std::vector<uint8_t> b(18, 0);
    b[0] = (uint8_t)s.idLength;
    b[1] = (uint8_t)s.colorMapType;
    b[2] = (uint8_t)s.imageType;
    // Sizes are 16-bit little-endian: a width of 1024 is stored as 0x00, 0x04.
    b[12] = (uint8_t)(s.width & 0xFF);
    b[13] = (uint8_t)(s.width >> 8);
    b[14] = (uint8_t)(s.height & 0xFF);
    b[15] = (uint8_t)(s.height >> 8);
    b[16] = (uint8_t)s.bits;
    // The id is letters, "abcde" for a length of 5, so a loader that did not skip it would take
    // them for pixels.
    for (int i = 0; i < s.idLength; i++) b.push_back((uint8_t)('a' + i));
    std::vector<uint8_t> px = pixels;
    // The byte count the header promises: 4 x 4 at 32 bits gives 64. A depth under 8 bits counts
    // as one byte per pixel.
    const size_t need = (size_t)s.width * s.height * (size_t)(s.bits / 8 > 0 ? s.bits / 8 : 1);
    // Missing pixels are filled with 0x7F and surplus ones dropped, so a test of result codes can
    // pass no pixels at all.
    px.resize(need, 0x7F);
    // The cut comes after the fill and leaves the header alone: 64 bytes promised and 1 cut leaves
    // 63 in the file. It must not exceed the promised size, because the subtraction is unsigned.
    px.resize(need - (size_t)s.cutPixelBytes);
    b.insert(b.end(), px.begin(), px.end());
    return b;
}

// Returns void because ASSERT_NE needs that. A failed open ends only this function; the caller
// goes on with its next line.
static void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    // An empty vector may have a null data pointer, so the write is skipped; fopen has already
    // made the zero-length file.
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

static std::string writeTga(const std::string& dir, const char* name, const TgaFixture& s,
                            const std::vector<uint8_t>& pixels = {}) {
    // An existing file of that name is overwritten, which lets a loop use one name for all its
    // cases.
    const std::string path = dir + "/" + name;
    writeFile(path, tgaBytes(s, pixels));
    return path;
}

// ---- Result codes (no upload happens on these paths)

struct CodeCase {
    const char* name;
    TgaFixture file;
    int expected;
};

// The arguments follow the order of the table rows below. The image id stays empty; a test that
// wants one sets idLength on the result.
static TgaFixture tgaFile(int type, int w, int h, int bits, int cmap = 0, int cut = 0) {
    TgaFixture s;
    s.imageType = type;
    s.width = w;
    s.height = h;
    s.bits = bits;
    s.colorMapType = cmap;
    s.cutPixelBytes = cut;
    return s;
}

// Each row spoils one property, so a wrong code points to one check. The last row needs 512 x 512
// x 3 = 786432 bytes and lacks the final 3, a single pixel.
static const CodeCase kCodes[] = {
    {"colour-mapped file", tgaFile(2, 4, 4, 32, 1), kTgaBadType},
    {"run-length encoded type 10", tgaFile(10, 4, 4, 32), kTgaBadType},
    {"colour-map type 1 image", tgaFile(1, 4, 4, 8), kTgaBadType},
    {"width 1024", tgaFile(2, 1024, 4, 32), kTgaBadSize},
    {"width 100", tgaFile(2, 100, 4, 32), kTgaBadSize},
    {"height 1", tgaFile(2, 4, 1, 32), kTgaBadSize},
    {"height 0", tgaFile(2, 4, 0, 32), kTgaBadSize},
    {"16 bits per pixel", tgaFile(2, 4, 4, 16), kTgaBadDepth},
    {"pixels cut short by one byte", tgaFile(2, 4, 4, 32, 0, 1), kTgaShortData},
    {"no pixels at all", tgaFile(3, 64, 64, 8, 0, 64 * 64), kTgaShortData},
    {"512 x 512 cut short", tgaFile(2, 512, 512, 24, 0, 3), kTgaShortData},
};

TEST(Tga, ResultCodesOfBadFiles) {
    const std::string dir = TestEnv_scratchDir();
    for (const CodeCase& c : kCodes) {
        SCOPED_TRACE(c.name);
        const std::string path = writeTga(dir, "bad.tga", c.file);
        EXPECT_EQ(Tga_load(path.c_str(), 50), c.expected);
    }
}

TEST(Tga, MissingOrShortFiles) {
    const std::string dir = TestEnv_scratchDir();
    // Points the search for bare names at the scratch folder, so none.tga cannot match a file
    // elsewhere.
    setenv("TERUX_DIR", dir.c_str(), 1);
    EXPECT_EQ(Tga_load((dir + "/none.tga").c_str(), 50), kTgaNotFound);
    EXPECT_EQ(Tga_load("none.tga", 50), kTgaNotFound);
    EXPECT_EQ(Tga_load(nullptr, 50), kTgaNotFound);
    EXPECT_EQ(Tga_load("", 50), kTgaNotFound);
    EXPECT_EQ(Tga_load(dir.c_str(), 50), kTgaNotFound) << "a directory is not a file";

    // A file that exists but has no header is reported as a bad type, not as missing.
    writeFile(dir + "/empty.tga", {});
    EXPECT_EQ(Tga_load((dir + "/empty.tga").c_str(), 50), kTgaBadType);
    std::vector<uint8_t> header = tgaBytes(tgaFile(2, 4, 4, 32), {});
    header.resize(17);
    writeFile(dir + "/header.tga", header);
    EXPECT_EQ(Tga_load((dir + "/header.tga").c_str(), 50), kTgaBadType) << "17 bytes of an 18-byte header";
}

TEST(Tga, PowerOfTwo) {
    // The range takes in 1 and 1024, which are powers of two by arithmetic but must answer 0: only
    // 2 to 512 count as texture sizes here.
    for (int n = -4; n <= 1100; n++) {
        const bool pow2 = n == 2 || n == 4 || n == 8 || n == 16 || n == 32 || n == 64 || n == 128 ||
                          n == 256 || n == 512;
        EXPECT_EQ(Tga_isPowerOfTwo(n), pow2 ? 1 : 0) << n;
    }
}

TEST(Tga, ReadersConvertAndRefuseShortReads) {
    const std::string dir = TestEnv_scratchDir();
    const std::string path = dir + "/raw.bin";
    // Eight bytes make two whole 4-byte pixels, or two 3-byte pixels with two bytes left over, but
    // not three 3-byte pixels.
    writeFile(path, {1, 2, 3, 4, 5, 6, 7, 8});
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The readers take a pixel count, not a byte count, and the caller frees the buffer they
    // return.
    unsigned char* rgba = Tga_readRgba(2, f);
    ASSERT_NE(rgba, nullptr);
    // The first and third byte of each pixel change places and alpha stays: 1 2 3 4 becomes 3 2 1
    // 4.
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    free(rgba);
    // The readers go on from the current file position; without the rewind the next one would find
    // the end of the file.
    rewind(f);
    unsigned char* rgb = Tga_readRgb(2, f);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    free(rgb);
    rewind(f);
    EXPECT_EQ(Tga_readRgb(3, f), nullptr) << "9 bytes wanted, 8 there";
    rewind(f);
    // Zero pixels give null rather than an empty buffer.
    EXPECT_EQ(Tga_readAlpha(0, f), nullptr);
    // Hands back the code it was given. No fclose follows, so this call is what ends the use of f.
    EXPECT_EQ(Tga_closeWith(f, 17), 17);
}

// ---- Good files, uploaded and drawn

class TgaDraw : public GlFixture {
protected:
    std::string dir;
    void SetUp() override {
        GlFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be looked at here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        dir = TestEnv_scratchDir();
        setenv("TERUX_DIR", dir.c_str(), 1);
    }
    // The texture over the whole view, texture (0, 0) at the bottom left.
    void drawTextured(int texture) {
        beginFrame(width, height);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
        // White leaves the texture's own colours unchanged under GL's default modulation.
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex2f((float)-width, (float)-height);
        glTexCoord2f(1, 0); glVertex2f((float)width, (float)-height);
        glTexCoord2f(1, 1); glVertex2f((float)width, (float)height);
        glTexCoord2f(0, 1); glVertex2f((float)-width, (float)height);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    // Asks about the texture bound at the moment, so the caller binds the one it means first.
    static int level0(GLenum what) {
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
        return v;
    }
    // Pixel rows count from the top, so the top half lies at height / 4. In a 200 by 200 view the
    // top right quadrant is read at (150, 50).
    Rgb quadrant(bool right, bool top) { return pixel(right ? width * 3 / 4 : width / 4, top ? height / 4 : height * 3 / 4); }
};

// 4 x 4 pixels in 2 x 2 blocks: so linear filtering at a quadrant's middle
// sees one colour only. File row 0 is the bottom row of the texture.
static std::vector<uint8_t> blocks(int bytesPerPixel, const uint8_t colours[4][4]) {
    std::vector<uint8_t> px;
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++) {
            // Row 3, column 1 gives 1 * 2 + 0 = 2, the top left block.
            const int q = (row / 2) * 2 + col / 2;   // 0 bottom left, 1 bottom right, 2 top left, 3 top right
            // Takes just the leading bytes of a colour, so tables for 24 and 8 bits have trailing
            // entries that go nowhere.
            for (int k = 0; k < bytesPerPixel; k++) px.push_back(colours[q][k]);
        }
    return px;
}

// The four colours tell the possible mix-ups apart: swapping red and blue would exchange the two
// left quadrants only, while an upside-down image would exchange the right ones too.
TEST_F(TgaDraw, ThirtyTwoBitFileShowsItsColoursInOrder) {
    // B, G, R, A in the file
    const uint8_t c[4][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {255, 255, 255, 255}};
    const std::string path = writeTga(dir, "rgba.tga", tgaFile(2, 4, 4, 32), blocks(4, c));
    ASSERT_EQ(Tga_load(path.c_str(), 71), kTgaLoaded);
    glBindTexture(GL_TEXTURE_2D, 71);
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
    drawTextured(71);
    EXPECT_TRUE(Rgb_near(quadrant(false, false), Rgb{255, 0, 0}, 2)) << quadrant(false, false);
    EXPECT_TRUE(Rgb_near(quadrant(true, false), Rgb{0, 255, 0}, 2)) << quadrant(true, false);
    EXPECT_TRUE(Rgb_near(quadrant(false, true), Rgb{0, 0, 255}, 2)) << quadrant(false, true);
    EXPECT_TRUE(Rgb_near(quadrant(true, true), Rgb{255, 255, 255}, 2)) << quadrant(true, true);
}

TEST_F(TgaDraw, TwentyFourBitFileWithImageIdLoadsAfterTheId) {
    // The last colour has three different values, so each channel must land in its own place: 40,
    // 80, 120 in the file shows as 120, 80, 40.
    const uint8_t c[4][4] = {{0, 0, 200, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}, {40, 80, 120, 0}};
    TgaFixture s = tgaFile(2, 4, 4, 24);
    // Five is no multiple of three, so reading the id as pixels would shift the channels as well
    // as the blocks.
    s.idLength = 5;
    const std::string path = writeTga(dir, "rgb.tga", s, blocks(3, c));
    ASSERT_EQ(Tga_load(path.c_str(), 72), kTgaLoaded);
    glBindTexture(GL_TEXTURE_2D, 72);
    EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
    drawTextured(72);
    EXPECT_TRUE(Rgb_near(quadrant(false, false), Rgb{200, 0, 0}, 2)) << quadrant(false, false);
    EXPECT_TRUE(Rgb_near(quadrant(true, false), Rgb{0, 0, 200}, 2)) << quadrant(true, false);
    EXPECT_TRUE(Rgb_near(quadrant(false, true), Rgb{0, 200, 0}, 2)) << quadrant(false, true);
    EXPECT_TRUE(Rgb_near(quadrant(true, true), Rgb{120, 80, 40}, 2)) << quadrant(true, true);
}

// An 8-bit file is an alpha texture whatever its type: with blending the
// white quad shows the alpha values as greys.
TEST_F(TgaDraw, EightBitFilesAreAlphaTextures) {
    const uint8_t c[4][4] = {{255}, {128}, {64}, {0}};
    // Type 3 is a grey image and type 2 true colour; the depth of 8 bits alone must decide.
    for (int type : {3, 2}) {
        SCOPED_TRACE(type);
        const std::string path = writeTga(dir, "alpha.tga", tgaFile(type, 4, 4, 8), blocks(1, c));
        ASSERT_EQ(Tga_load(path.c_str(), 73), kTgaLoaded);
        glBindTexture(GL_TEXTURE_2D, 73);
        EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA);
        glEnable(GL_BLEND);
        // White times alpha over the black background gives the alpha value itself: 64 shows as
        // grey 64.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawTextured(73);
        glDisable(GL_BLEND);
        EXPECT_TRUE(Rgb_near(quadrant(false, false), Rgb{255, 255, 255}, 2)) << quadrant(false, false);
        EXPECT_TRUE(Rgb_near(quadrant(true, false), Rgb{128, 128, 128}, 2)) << quadrant(true, false);
        EXPECT_TRUE(Rgb_near(quadrant(false, true), Rgb{64, 64, 64}, 2)) << quadrant(false, true);
        EXPECT_TRUE(Rgb_near(quadrant(true, true), Rgb{0, 0, 0}, 2)) << quadrant(true, true);
    }
}

TEST_F(TgaDraw, FailedLoadLeavesTheTextureAlone) {
    const uint8_t c[4][4] = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
    ASSERT_EQ(Tga_load(writeTga(dir, "good.tga", tgaFile(2, 4, 4, 32), blocks(4, c)).c_str(), 74), kTgaLoaded);
    // 8 x 8 at 32 bits needs 256 bytes and 246 are there. The other size matters: an upload before
    // the length check would show as a width of 8 below.
    EXPECT_EQ(Tga_load(writeTga(dir, "cut.tga", tgaFile(2, 8, 8, 32, 0, 10)).c_str(), 74), kTgaShortData);
    glBindTexture(GL_TEXTURE_2D, 74);
    EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 4);
    drawTextured(74);
    EXPECT_TRUE(Rgb_near(quadrant(true, true), Rgb{255, 0, 0}, 2)) << quadrant(true, true);
}

// The bare name is found in Data/Echoes of the data root, also when the
// folders differ in case, and a read-only file loads (it is only read).
TEST_F(TgaDraw, BareNameIsFoundUnderTheDataRoot) {
    // Neither folder name is spelled as in Data/Echoes, so on a case-sensitive file system an
    // exact lookup would miss both.
    ASSERT_EQ(system(("mkdir -p '" + dir + "/data/ECHOES'").c_str()), 0);
    const uint8_t c[4][4] = {{0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
    const std::string path = writeTga(dir + "/data/ECHOES", "sprite.tga", tgaFile(2, 4, 4, 32), blocks(4, c));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Tga_load("sprite.tga", 75), kTgaLoaded);
    drawTextured(75);
    EXPECT_TRUE(Rgb_near(quadrant(false, false), Rgb{0, 255, 0}, 2)) << quadrant(false, false);

    // Without TERUX_DIR the data root is the current directory.
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved for the way back.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    unsetenv("TERUX_DIR");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const int code = Tga_load("sprite.tga", 76);
    // Goes back before the result is checked, so a failed load does not leave later tests in the
    // scratch folder.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(code, kTgaLoaded);
}

// The project's own echo sprites: soft discs, bright in the middle, dark
// at the corners.
TEST_F(TgaDraw, ProjectSpritesLoadAsSoftDiscs) {
    std::string root = __FILE__;
    // Cuts the source path at its last "/tests/", which leaves the project root. The path must
    // contain that part; otherwise substr keeps all of it.
    root = root.substr(0, root.rfind("/tests/"));
    for (const char* name : {"plot2.tga", "plot1.tga"}) {
        SCOPED_TRACE(name);
        const std::string path = root + "/Data/Echoes/" + name;
        ASSERT_EQ(Tga_load(path.c_str(), ECHO_TEXTURE), kTgaLoaded);
        glBindTexture(GL_TEXTURE_2D, ECHO_TEXTURE);
        EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
        drawTextured(ECHO_TEXTURE);
        const Rgb middle = pixel(width / 2, height / 2);
        // Halfway from the centre to the right edge. Being strictly between the middle and the
        // corner proves a gradual fall: a hard-edged disc would match one of the two.
        const Rgb halfway = pixel(width / 2 + width / 4, height / 2);
        const Rgb corner = pixel(2, 2);
        EXPECT_GT(middle.r, 230) << middle;
        EXPECT_LT(halfway.r, middle.r) << halfway;
        EXPECT_GT(halfway.r, corner.r) << halfway;
        EXPECT_LT(corner.r, 5) << corner;
    }
}
