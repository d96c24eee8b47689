// bench_picture.h -- the pictures that benchmark programs write with
// --dump=DIR, so that two builds can be compared byte for byte.
#pragma once
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The back buffer as a binary PPM, top row first; false when the file
// cannot be written.
inline bool Bench_writePicture(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels((size_t)width * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (int row = height - 1; row >= 0; row--)
        fwrite(&pixels[(size_t)row * width * 3], 1, (size_t)width * 3, f);
    return fclose(f) == 0;
}

// Takes --dump=DIR out of the arguments (the rest go to Google Benchmark);
// returns DIR, or "" when it is not given.
inline std::string Bench_takeDumpDir(int argc, char** argv, std::vector<char*>* rest) {
    std::string dir;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "--dump=", 7) == 0) dir = argv[i] + 7;
        else rest->push_back(argv[i]);
    }
    return dir;
}

// The body of a benchmark program's main once --dump is taken out: start
// the engine, then either write the pictures to dumpDir or run the
// benchmarks, and stop the engine whatever happened. Its exit code.
inline int Bench_run(const std::string& dumpDir, std::vector<char*>* args, bool (*start)(),
                     void (*stop)(), int (*dump)(const std::string&)) {
    int n = (int)args->size();
    benchmark::Initialize(&n, args->data());
    if (benchmark::ReportUnrecognizedArguments(n, args->data())) return 1;
    if (!start()) {
        stop();
        return 1;
    }
    int rc = 0;
    if (!dumpDir.empty()) rc = dump(dumpDir);
    else benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop();
    return rc;
}
