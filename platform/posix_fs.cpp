// posix_fs.cpp -- Windows-style paths on a case-sensitive file system, and
// text streams that read CR LF as LF.
//
// The only file that looks into directories (opendir, stat): path lookups
// and sizes for the whole program come through here.
//
// Sections: Paths, Opening, Text streams, Sizes.

#include "plat_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// ---- Paths

static bool entryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The name in directory `dir` that equals `name` without regard to case.
// Several candidates ("data" and "DATA" beside each other) give the byte-wise
// smallest, so the answer never depends on the directory's order.
static bool findCaseless(const std::string& dir, const std::string& name, std::string* found) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool have = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        if (!have || strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
        have = true;
    }
    closedir(d);
    return have;
}

// Program names come from Windows command lines with ".exe"; the Linux
// builds have none. A component of just ".exe" is kept as a name.
static void dropExe(std::string* p) {
    const size_t slash = p->rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (p->size() - start > 4 && strcasecmp(p->c_str() + p->size() - 4, ".exe") == 0)
        p->resize(p->size() - 4);
}

std::string Plat_resolvePath(const char* path) {
    if (!path) return std::string();
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    dropExe(&p);

    // Walk the components; `out` is always the resolved prefix, ending in
    // the separator that followed the previous component (or empty).
    std::string out;
    bool lost = false;   // a component was not found: keep the rest as given
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        if (!comp.empty() && !lost && !entryExists(out + comp)) {
            std::string match;
            if (findCaseless(out, comp, &match)) comp = match;
            else lost = true;
        }
        out += comp;
        if (j < p.size()) out += '/';
        i = j + 1;
    }
    return out;
}

// ---- Opening

// open(2) flags of a stdio mode; -1 for a mode stdio would refuse.
static int openFlags(const char* mode) {
    const bool plus = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:  return -1;
    }
}

// Opened without waiting (a FIFO would block the open until a writer came)
// and kept only when it is a regular file: a directory, a FIFO or a device
// is no data file and is refused at once, as a missing file is.
FILE* Plat_open(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    const int flags = openFlags(mode);
    if (flags < 0) return nullptr;
    const std::string resolved = Plat_resolvePath(path);
    const int fd = open(resolved.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

// ---- Text streams
//
// A cookie stream over the real file: its read hands stdio the file's bytes
// with the CR of each CR LF left out. A CR at the end of one read is held
// back until the next byte shows whether an LF follows.

struct TextStream {
    FILE*     file;        // the real file, read byte by byte through its own buffer
    int       heldCr;      // 1 when a CR was read and not yet given out
    long long position;    // bytes given out since the start (the filtered offset)
};

static ssize_t textRead(void* cookie, char* buf, size_t size) {
    TextStream* t = (TextStream*)cookie;
    size_t n = 0;
    while (n < size) {
        const int c = getc(t->file);
        if (c == EOF) {
            if (t->heldCr) {   // a CR as the last byte of the file stays
                t->heldCr = 0;
                buf[n++] = '\r';
                continue;
            }
            if (n == 0 && ferror(t->file)) return -1;
            break;
        }
        if (t->heldCr) {
            t->heldCr = 0;
            if (c != '\n') {   // a lone CR is text, give it out
                buf[n++] = '\r';
                if (n == size) {
                    ungetc(c, t->file);
                    break;
                }
            }
        }
        if (c == '\r') t->heldCr = 1;
        else buf[n++] = (char)c;
    }
    t->position += (long long)n;
    return (ssize_t)n;
}

// Only the two seeks stdio needs for rewind and ftell are served: the
// filtered text has no cheap mapping back to file offsets.
static int textSeek(void* cookie, off64_t* offset, int whence) {
    TextStream* t = (TextStream*)cookie;
    if (whence == SEEK_SET && *offset == 0) {
        if (fseek(t->file, 0, SEEK_SET) != 0) return -1;
        t->heldCr = 0;
        t->position = 0;
        return 0;
    }
    if (whence == SEEK_CUR && *offset == 0) {
        *offset = t->position;
        return 0;
    }
    errno = EINVAL;
    return -1;
}

static int textClose(void* cookie) {
    TextStream* t = (TextStream*)cookie;
    const int rc = fclose(t->file);
    free(t);
    return rc;
}

FILE* Plat_openText(const char* path) {
    FILE* file = Plat_open(path, "r");
    if (!file) return nullptr;
    TextStream* t = (TextStream*)calloc(1, sizeof(TextStream));
    if (!t) {
        fclose(file);
        return nullptr;
    }
    t->file = file;
    cookie_io_functions_t io{};
    io.read = textRead;
    io.seek = textSeek;
    io.close = textClose;
    FILE* stream = fopencookie(t, "r", io);
    if (!stream) {
        fclose(file);
        free(t);
    }
    return stream;
}

// ---- Sizes

long long Plat_fileSize(const char* path) {
    if (!path) return -1;
    struct stat st;
    if (stat(Plat_resolvePath(path).c_str(), &st) != 0) return -1;
    return (long long)st.st_size;
}

long long Plat_streamSize(FILE* file) {
    if (!file) return -1;
    const int fd = fileno(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    return (long long)st.st_size;
}
