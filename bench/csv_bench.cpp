// CSV table speed: a cold load of the real pcs.csv plus one lookup against
// plainly reading the file and counting its lines; integer lookups in a
// loaded table; a second field of the record just found; splitting rows
// of many fields (linear in the fields).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "orvo.h"
#include "port/csv_internal.h"

namespace {

// A projected-system-like table: ascending codes, a quoted name with a
// comma in some rows, and numeric columns; ~95 bytes a row.
std::string MakeTable(int rows)
{
    std::string text = "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,SOURCE_GEOGCRS_CODE,"
                       "COORD_OP_CODE,COORD_OP_METHOD_CODE,SHOW_CRS,DEPRECATED\n";
    char line[256];
    for (int i = 0; i < rows; ++i) {
        int code = 2000 + i * 3;
        std::snprintf(line, sizeof line,
                      "%d,\"Sample grid %d / zone %d%s\",9001,%d,%d,9807,1,0,%.6f,%.4f\n", code, i,
                      i % 60, (i % 7 == 0) ? ", modified" : "", 4000 + i % 300, 10000 + i,
                      0.9996 + i * 1e-7, 500000.0 + i);
        text += line;
    }
    return text;
}

// The table file for a row count, written once per process.
const std::string &TablePath(int rows)
{
    static std::map<int, std::string> paths;
    auto found = paths.find(rows);
    if (found != paths.end())
        return found->second;
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/orvo_csv_bench_" +
                       std::to_string(getpid()) + "_" + std::to_string(rows) + ".csv";
    std::string text = MakeTable(rows);
    FILE *fp = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);
    return paths.emplace(rows, path).first->second;
}

std::string CodeOfRow(int row) { return std::to_string(2000 + row * 3); }

constexpr int kRows = 5500;

// The bundled EPSG projected systems table.
const std::string &RealPcsPath()
{
    static const std::string path = std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv/pcs.csv";
    return path;
}

long FileSize(const std::string &path)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return 0;
    std::fseek(fp, 0, SEEK_END);
    long length = std::ftell(fp);
    std::fclose(fp);
    return length;
}

// Baseline: the whole file read with one fread, its line feeds counted
// with memchr.
void BM_ReadAndCountLines(benchmark::State &state)
{
    const std::string &path = RealPcsPath();
    for (auto _ : state) {
        FILE *fp = std::fopen(path.c_str(), "rb");
        std::fseek(fp, 0, SEEK_END);
        long length = std::ftell(fp);
        std::fseek(fp, 0, SEEK_SET);
        auto text = static_cast<char *>(std::malloc(length + 1));
        std::size_t got = std::fread(text, 1, length, fp);
        std::fclose(fp);
        long lines = 0;
        for (const char *p = text, *end = text + got;
             (p = static_cast<const char *>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
        std::free(text);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}
BENCHMARK(BM_ReadAndCountLines);

// Cold: the table leaves the pool before each load and lookup (of a code
// two thirds down the table).
void ColdLoadAndLookup(benchmark::State &state)
{
    const std::string &path = RealPcsPath();
    for (auto _ : state) {
        orvoCSVDeaccess(path.c_str());
        char **record = orvoCSVScanFile(path.c_str(), 0, "26915", CSVMatchInteger);
        if (record == nullptr)
            state.SkipWithError("lookup failed");
        benchmark::DoNotOptimize(record);
    }
    orvoCSVDeaccess(nullptr);
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void BM_ColdLoadAndLookup(benchmark::State &state) { ColdLoadAndLookup(state); }
BENCHMARK(BM_ColdLoadAndLookup);

// The same with each line scanner the processor has (1: eight bytes at a
// time, portable; 2: 32 bytes at a time).
void BM_ColdLoadAndLookupScanner(benchmark::State &state)
{
    const auto scanner = static_cast<orvo::port::LineScanner>(state.range(0));
    if (!orvo::port::CSVForceLineScanner(scanner))
        return state.SkipWithError("scanner not available");
    ColdLoadAndLookup(state);
    orvo::port::CSVForceLineScanner(orvo::port::LineScanner::Best);
}
BENCHMARK(BM_ColdLoadAndLookupScanner)->DenseRange(1, 2);

// Loaded table, a different key each time so the cached record does not
// answer; the table size is the argument (cost grows with log n).
void BM_IntegerLookupLoaded(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::string &path = TablePath(rows);
    std::string keys[2] = {CodeOfRow(rows / 3), CodeOfRow(rows - 5)};
    orvoCSVScanFile(path.c_str(), 0, keys[0].c_str(), CSVMatchInteger);
    int which = 0;
    for (auto _ : state) {
        which ^= 1;
        char **record = orvoCSVScanFile(path.c_str(), 0, keys[which].c_str(), CSVMatchInteger);
        if (record == nullptr)
            state.SkipWithError("lookup failed");
        benchmark::DoNotOptimize(record);
    }
    orvoCSVDeaccess(nullptr);
}
BENCHMARK(BM_IntegerLookupLoaded)->Arg(550)->Arg(kRows)->Arg(55000);

// A second column of the record just found comes from the cached record.
void BM_SecondFieldOfCachedRecord(benchmark::State &state)
{
    const std::string &path = TablePath(kRows);
    std::string key = CodeOfRow(1234);
    orvoCSVGetField(path.c_str(), "COORD_REF_SYS_CODE", key.c_str(), CSVMatchInteger,
                    "COORD_REF_SYS_NAME");
    for (auto _ : state) {
        const char *field = orvoCSVGetField(path.c_str(), "COORD_REF_SYS_CODE", key.c_str(),
                                            CSVMatchInteger, "UOM_CODE");
        benchmark::DoNotOptimize(field);
    }
    orvoCSVDeaccess(nullptr);
}
BENCHMARK(BM_SecondFieldOfCachedRecord);

// A table of two rows of fields columns each; every lookup alternates
// between them, so that each splits a whole row.
const std::string &WideTablePath(int fields)
{
    static std::map<int, std::string> paths;
    auto found = paths.find(fields);
    if (found != paths.end())
        return found->second;
    std::string text = "code";
    for (int row = 0; row <= 2; ++row) {
        text += row == 0 ? "" : std::to_string(row);
        for (int i = 1; i < fields; ++i)
            text += "," + std::to_string(i % 1000);
        text += "\n";
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/orvo_csv_bench_" +
                       std::to_string(getpid()) + "_wide" + std::to_string(fields) + ".csv";
    FILE *fp = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);
    return paths.emplace(fields, path).first->second;
}

void BM_SplitWideRow(benchmark::State &state)
{
    const int fields = static_cast<int>(state.range(0));
    const std::string &path = WideTablePath(fields);
    int row = 1;
    for (auto _ : state) {
        row = 3 - row;
        char **record = orvoCSVScanFile(path.c_str(), 0, row == 1 ? "1" : "2", CSVMatchInteger);
        if (record == nullptr)
            state.SkipWithError("lookup failed");
        benchmark::DoNotOptimize(record);
    }
    orvoCSVDeaccess(nullptr);
    state.counters["fields"] = fields;
}
BENCHMARK(BM_SplitWideRow)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int rows : {550, kRows, 55000})
        std::remove(TablePath(rows).c_str());
    for (int fields : {25000, 400000})
        std::remove(WideTablePath(fields).c_str());
    return 0;
}
