// tga.cpp -- the TGA sprite loader: header checks, pixel conversion, upload.
//
// Only the uncompressed true-colour (2) and grey (3) types are read. Rows
// are uploaded in file order whatever the descriptor says: the sprites are
// symmetric blobs, and the first file row becomes texture row 0. The one
// piece of state is the GL format of the last pixels read.

#include "tga.h"

#include "plat_fs.h"
#include "runtime.h"

#include <GL/gl.h>
#include <cstdint>
#include <cstdlib>
#include <string>

struct TgaState {
    GLenum format;   // GL format matching the pixels Tga_readPixels gave last
};

static TgaState s_tga = {GL_RGBA};

static constexpr int kHeaderSize = 18;
static constexpr int kMaxSide = 512;

// ---- Pixels

// Reads n pixels of `bytes` bytes each; null on a short read or no memory.
static unsigned char* readRaw(int n, int bytes, FILE* file) {
    if (n <= 0 || n > kMaxSide * kMaxSide || !file) return nullptr;
    const size_t size = (size_t)n * (size_t)bytes;
    unsigned char* buf = (unsigned char*)malloc(size);
    if (!buf) return nullptr;
    if (fread(buf, 1, size, file) != size) {
        free(buf);
        return nullptr;
    }
    return buf;
}

// TGA stores blue first: bytes 0 and 2 of every pixel trade places.
static void swapRedBlue(unsigned char* buf, int n, int bytes) {
    for (int i = 0; i < n; i++) {
        unsigned char* p = buf + (size_t)i * bytes;
        const unsigned char b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
}

unsigned char* Tga_readRgba(int n, FILE* file) {
    unsigned char* buf = readRaw(n, 4, file);
    if (buf) swapRedBlue(buf, n, 4);
    return buf;
}

unsigned char* Tga_readRgb(int n, FILE* file) {
    unsigned char* buf = readRaw(n, 3, file);
    if (buf) swapRedBlue(buf, n, 3);
    return buf;
}

unsigned char* Tga_readAlpha(int n, FILE* file) { return readRaw(n, 1, file); }

unsigned char* Tga_readPixels(int n, int bitsPerPixel, FILE* file) {
    if (bitsPerPixel == 32) {
        s_tga.format = GL_RGBA;
        return Tga_readRgba(n, file);
    }
    if (bitsPerPixel == 24) {
        s_tga.format = GL_RGB;
        return Tga_readRgb(n, file);
    }
    s_tga.format = GL_ALPHA;
    return Tga_readAlpha(n, file);
}

// ---- Loading

int Tga_isPowerOfTwo(int n) {
    for (int p = 2; p <= kMaxSide; p *= 2)
        if (n == p) return 1;
    return 0;
}

int Tga_closeWith(FILE* file, int code) {
    if (file) fclose(file);
    return code;
}

// The name as given first, then the data root's echo folder. Read-only:
// the loader never writes, and installed data is often not writable.
static FILE* openSprite(const char* file) {
    if (!file || !*file) return nullptr;
    FILE* f = Plat_open(file, "rb");
    if (f) return f;
    const std::string inRoot = std::string(Runtime_dataRoot()) + "/Data/Echoes/" + file;
    return Plat_open(inRoot.c_str(), "rb");
}

static void upload(int texture, int width, int height, const unsigned char* pixels) {
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)s_tga.format, width, height, 0, s_tga.format,
                 GL_UNSIGNED_BYTE, pixels);
}

// The header is checked field by field before anything is allocated, and
// the file's size is checked against the pixel count it announces, so a
// bad header never leads to a large allocation or a long read.
int Tga_load(const char* file, int texture) {
    FILE* f = openSprite(file);
    if (!f) return kTgaNotFound;

    unsigned char h[kHeaderSize];
    if (fread(h, 1, kHeaderSize, f) != (size_t)kHeaderSize) return Tga_closeWith(f, kTgaBadType);
    const int idLength = h[0];
    const int colorMapType = h[1];
    const int imageType = h[2];
    const int width = h[12] | (h[13] << 8);
    const int height = h[14] | (h[15] << 8);
    const int bits = h[16];

    if (colorMapType != 0 || (imageType != 2 && imageType != 3)) return Tga_closeWith(f, kTgaBadType);
    if (!Tga_isPowerOfTwo(width) || !Tga_isPowerOfTwo(height)) return Tga_closeWith(f, kTgaBadSize);
    if (bits != 8 && bits != 24 && bits != 32) return Tga_closeWith(f, kTgaBadDepth);

    const int n = width * height;
    const long long pixelStart = kHeaderSize + idLength;
    const long long size = Plat_streamSize(f);
    if (size >= 0 && size < pixelStart + (long long)n * (bits / 8)) return Tga_closeWith(f, kTgaShortData);
    if (fseek(f, (long)pixelStart, SEEK_SET) != 0) return Tga_closeWith(f, kTgaShortData);

    unsigned char* pixels = Tga_readPixels(n, bits, f);
    if (!pixels) return Tga_closeWith(f, kTgaShortData);
    fclose(f);

    upload(texture, width, height, pixels);
    free(pixels);
    return kTgaLoaded;
}
