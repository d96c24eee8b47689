// plat_fs.h -- files and paths as the engine's data files expect them.
//
// Data files, command arguments and the control panel name files the Windows
// way ("Data\\Elev\\x.elev", "clients\\harbour.exe"), and text files may end
// their lines with CR LF. Every path the engine opens goes through
// Plat_resolvePath; text that is read keeps the LF of a CR LF and loses the
// CR, as a Windows text-mode read does.
//
// How to read a text file:
//   - whole: Util_readFile (util.h) resolves the path and drops the CRs;
//   - with stdio (fscanf, fgets, Util_readWord): Plat_openText, a normal
//     FILE* whose reads never see the CR of a CR LF; close it with fclose.
// Binary files and files to write: Plat_open with the stdio mode.
#pragma once
#include <cstdio>
#include <string>

// Turns a Windows-style path into one this file system finds:
//   - every backslash becomes a slash;
//   - a component that does not exist as written is looked up without
//     regard to case in its directory ("data/elev" finds "Data/Elev"); when
//     several names match, the byte-wise smallest is taken, so the choice
//     does not depend on the order of the directory;
//   - a trailing ".exe" (any case) is dropped from the last component;
//   - relative paths stay relative (they resolve against the current
//     directory); a drive prefix such as "C:" is not special.
// From the first component that cannot be found at all, the rest is kept as
// given (slashes only), so a caller can create a new file there.
// A null path gives the empty text.
std::string Plat_resolvePath(const char* path);

// fopen of the resolved path. Only a regular file opens: a directory, a
// FIFO or a device is refused at once (null), as a missing file is, so
// "exists and readable" means a file and no open ever waits.
FILE* Plat_open(const char* path, const char* mode);

// Opens the resolved path for reading as text: the stream drops each CR that
// comes directly before an LF; a lone CR is kept. Only rewinding is
// supported as a seek (fseek to 0, rewind); ftell gives the position in the
// filtered text. Null when the file does not open.
FILE* Plat_openText(const char* path);

// Size in bytes of the file at the resolved path; -1 when it cannot be examined.
long long Plat_fileSize(const char* path);

// Size in bytes of the file behind an open stream (as opened, not as the
// path names it now); -1 when the stream has no file behind it.
long long Plat_streamSize(FILE* file);
