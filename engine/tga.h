// tga.h -- loads an uncompressed Truevision TGA sprite into a GL texture.
//
// The caller chooses the texture name: the engine reserves ECHO_TEXTURE for
// its echo sprite (loaded by the runtime from the module's texture file) and
// the sample modules reserve their own. Sprites are small: power-of-two
// sizes from 2 to 512, 8 (alpha), 24 (RGB) or 32 (RGBA) bits per pixel.
#pragma once
#include <cstdio>

// The engine's echo sprite texture name.
constexpr int ECHO_TEXTURE = 99;

// Results of Tga_load.
constexpr int kTgaLoaded     = 1;    // uploaded into the texture
constexpr int kTgaNotFound   = 13;   // opens under neither name
constexpr int kTgaBadType    = 14;   // colour-mapped, not type 2 or 3, or shorter than its header
constexpr int kTgaBadSize    = 15;   // width or height not a power of two in 2..512
constexpr int kTgaBadDepth   = 16;   // bits per pixel not 8, 24 or 32
constexpr int kTgaShortData  = 17;   // pixel data missing or no memory for it

// Opens `file` as given, then as Data/Echoes/<file> under the data root,
// read-only; uploads it into texture name `texture` (linear, repeat,
// modulate, no mipmaps). On any failure the texture is left untouched.
int Tga_load(const char* file, int texture);

// 1 for 2, 4, ..., 512; 0 otherwise.
int Tga_isPowerOfTwo(int n);

// Reads n pixels of the given depth into a new malloc'ed buffer (free it),
// converted for upload, and records the matching GL format for Tga_load.
// Null when fewer bytes than needed could be read or memory ran out.
unsigned char* Tga_readPixels(int n, int bitsPerPixel, FILE* file);
unsigned char* Tga_readRgba(int n, FILE* file);    // B,G,R,A -> R,G,B,A
unsigned char* Tga_readRgb(int n, FILE* file);     // B,G,R -> R,G,B
unsigned char* Tga_readAlpha(int n, FILE* file);   // one byte, unchanged

// Closes the file (when open) and returns code.
int Tga_closeWith(FILE* file, int code);
