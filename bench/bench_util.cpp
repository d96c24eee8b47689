// bench_util.cpp -- speed of the text utilities the layer loaders lean on,
// and of the path helper every file open goes through.
#include "plat_fs.h"
#include "util.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

// One range line of a range-gate map: `count` tab-separated numbers.
static std::string numberLine(int count) {
    std::string line;
    char buf[32];
    for (int i = 0; i < count; i++) {
        // Signs, decimals and exponents all vary, so the parser meets each of them: i = 3 gives
        // "-3.003e3" and i = 7 gives "7.007e2".
        snprintf(buf, sizeof buf, "%s%d.%03de%d", (i % 3) ? "" : "-", i, i % 1000, i % 5);
        line += buf;
        line += (i + 1 < count) ? '\t' : '\n';
    }
    return line;
}

static void BM_parseNumberLine(benchmark::State& state) {
    const std::string line = numberLine((int)state.range(0));
    for (auto _ : state) {
        const char* p = line.c_str();
        float sum = 0, v;
        int err = 0;
        // The newline that numberLine puts after the last number ends the loop; an error leaves it
        // early, with a partial sum.
        while (*p && *p != '\n') {
            p = Util_parseNumber(p, '\t', &v, &err);
            if (err) break;
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    // An item is one number, so the rates for 100 and 2000 numbers a line can be compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_parseNumberLine)->Arg(100)->Arg(2000);

static void BM_split(benchmark::State& state) {
    std::string text;
    // Every seventh word, from word0 on, is followed by two commas, so the splitter also meets
    // empty fields: 9 among the 60 words.
    for (int i = 0; i < 60; i++) text += "word" + std::to_string(i) + (i % 7 ? "," : ",,");
    for (auto _ : state) {
        int count = 0;
        char** words = Util_split(text.c_str(), ',', &count);
        benchmark::DoNotOptimize(words);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_split);

static void BM_replace(benchmark::State& state) {
    std::string text;
    // Each path holds two backslashes, which makes 400 replacements a pass.
    for (int i = 0; i < 200; i++) text += "Data\\Coast\\file" + std::to_string(i) + ".cst ";
    for (auto _ : state) benchmark::DoNotOptimize(Util_replace(text.c_str(), "\\", "/", 0));
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_replace);

// A tree with mixed-case folders, looked up the Windows way.
struct PathTree {
    fs::path root;
    PathTree() {
        // The random suffix keeps runs at the same time apart; with a shared name, one destructor
        // would delete the other's tree.
        root = fs::temp_directory_path() / ("terux_bench_util_" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "Data" / "Elev");
        for (int i = 0; i < 50; i++) std::ofstream(root / "Data" / "Elev" / ("tile" + std::to_string(i) + ".elev"));
        std::ofstream(root / "Data" / "Elev" / "Vietnam.elev");
    }
    ~PathTree() {
        // With an error code remove_all reports a failed delete without throwing, which would end
        // the program from a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

static void BM_resolvePath(benchmark::State& state) {
    PathTree tree;
    const std::string exact = (tree.root / "Data" / "Elev" / "Vietnam.elev").string();
    // Only the part below the root changes case and separators; the root keeps its real spelling.
    std::string windows = tree.root.string() + "\\data\\elev\\vietnam.elev";
    const std::string& path = state.range(0) ? windows : exact;
    for (auto _ : state) benchmark::DoNotOptimize(Plat_resolvePath(path.c_str()));
    state.SetLabel(state.range(0) ? "case-insensitive lookups" : "exact path");
}
BENCHMARK(BM_resolvePath)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
