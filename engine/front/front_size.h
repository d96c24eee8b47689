// front_size.h -- the window size of the engine programs whose size is
// given as width "x" height (TERUX_WINSIZE): the GLUT pop-up sample and the
// programs of the width-by-height front end.
//
// The text names the window with its frame; the engine is told the client
// area, which is that size less the 7 and 27 pixels of a frame and caption,
// so that its view keeps two units per client pixel.
#pragma once

// The size text holds at most this many characters of the variable.
constexpr int kFrontSizeTextChars = 11;
// Frame and caption taken off the named size.
constexpr int kFrontFrameWidth = 7;
constexpr int kFrontFrameHeight = 27;
// Largest client side taken; a larger one counts as unusable.
constexpr int kFrontMaxSide = 16384;

struct FrontSize {
    int width;    // pixels, as named (frame included)
    int height;
};

// Reads a size text as written: with a lower-case "x", the leading number
// of the part before the last run of "x" and of the part after the last
// "x"; without one, the leading number twice. A part with no leading
// number reads 0; numbers beyond an int saturate. Only the first
// kFrontSizeTextChars characters count. Null reads as 0 x 0.
FrontSize FrontSize_parse(const char* text);
// The client area of a named size: 7 and 27 pixels less.
FrontSize FrontSize_client(FrontSize outer);
// The client area the program opens: TERUX_WINSIZE's, or that of
// `fallbackText` when the variable is unset or names a client area of 0 or
// less (or beyond kFrontMaxSide) in either direction, which one line on
// stderr reports.
FrontSize FrontSize_clientFromEnv(const char* fallbackText);
