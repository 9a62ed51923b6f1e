// Many threads through the whole library at once, each with its own
// handles: the first XTIFFOpen of the process made by every thread at the
// same moment, then opens, ORVONew, ORVOGetDefn, ORVOGetProj4Defn, the
// definition report, name lookups and ORVODecToDMS over a set of sample
// files, while another thread keeps releasing every table and replacing
// one table file by a copy of itself.  Every result must be the one a
// single thread gets for the same file afterwards.  Built and run under
// ThreadSanitizer by the test command as well, where any report fails it.
//
//   thread_stress [THREADS [ROUNDS]]     (default 8 threads, 3 rounds)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvo.h"
#include "support/table_codes.h"
#include "support/tiff_fixture.h"

namespace {

const char *const kTables[] = {"pcs.csv",
                               "gcs.csv",
                               "datum.csv",
                               "ellipsoid.csv",
                               "prime_meridian.csv",
                               "unit_of_measure.csv",
                               "projop_wparm.csv"};

// Releases all waiting threads at once.
class StartLine {
public:
    explicit StartLine(int parties) : waiting_(parties) {}
    void Arrive()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0)
            go_.notify_all();
        else
            go_.wait(lock, [&] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable go_;
    int waiting_;
};

// Moves a file's times a minute into the past: the pool then trusts the
// directory and the files as settled, and checks them through the
// directory and the kept files, not only by path.
void Age(const std::string &path)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

bool CopyFile(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in.good() && out.good();
}

// The sample files: projected systems spread over the EPSG table, a few
// geographic ones and a user-defined projection, each with a tie point
// and a pixel scale.  Written by a child process, so that this process
// makes its first XTIFFOpen only in the threads.
std::vector<std::string> WriteSamples(const orvo_test::TempDir &dir, const std::vector<int> &codes)
{
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < codes.size(); ++i)
        paths.push_back(dir.file("sample" + std::to_string(i) + ".tif"));
    pid_t child = fork();
    if (child == 0) {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            orvo_test::GeoTags tags;
            const int code = codes[i];
            std::vector<orvo_test::KeyEntry> keys;
            if (code >= 4000 && code < 5000) {
                keys = {{GTModelTypeGeoKey, 0, 1, ModelTypeGeographic},
                        {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                        {GeographicTypeGeoKey, 0, 1, static_cast<unsigned short>(code)}};
            } else if (code == KvUserDefined) {
                keys = {{GTModelTypeGeoKey, 0, 1, ModelTypeProjected},
                        {GeographicTypeGeoKey, 0, 1, 4267},
                        {ProjectedCSTypeGeoKey, 0, 1, KvUserDefined},
                        {ProjectionGeoKey, 0, 1, KvUserDefined},
                        {ProjCoordTransGeoKey, 0, 1, CT_TransverseMercator},
                        {ProjLinearUnitsGeoKey, 0, 1, 9001},
                        {ProjNatOriginLongGeoKey, GeoDoubleParamsTag, 1, 0},
                        {ProjFalseEastingGeoKey, GeoDoubleParamsTag, 1, 1}};
                tags.double_params = {-117.0, 500000.0};
            } else {
                keys = {{GTModelTypeGeoKey, 0, 1, ModelTypeProjected},
                        {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                        {ProjectedCSTypeGeoKey, 0, 1, static_cast<unsigned short>(code)}};
            }
            tags.key_directory = orvo_test::MakeKeyDirectory(keys);
            tags.tie_points = {0, 0, 0, 440720.0 + i, 3751320.0, 0};
            tags.pixel_scale = {60.0, 60.0, 0};
            if (!orvo_test::WriteTiff(paths[i], tags))
                _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        paths.clear();
    return paths;
}

std::string PrintedDefn(ORVODefn *defn)
{
    char *text = nullptr;
    std::size_t size = 0;
    FILE *stream = open_memstream(&text, &size);
    ORVOPrintDefn(defn, stream);
    std::fclose(stream);
    std::string printed(text, size);
    std::free(text);
    return printed;
}

// Everything the library says about one file, as one text.
std::string Describe(const std::string &path, TIFF *tif)
{
    std::ostringstream out;
    out << path << "\n";
    ORVO *gt = ORVONew(tif);
    if (gt == nullptr)
        return out.str() + "no handle\n";
    for (int i = 1; i <= gt->NumKeys; ++i) {
        const GeoKeyRecord &key = gt->Keys[i];
        out << ORVOKeyName(key.KeyId) << " " << ORVOTypeName(key.Type);
        if (key.Type == TYPE_SHORT && key.Count == 1) {
            unsigned short value = 0;
            ORVOKeyGet(gt, key.KeyId, &value, 0, 1);
            out << " " << ORVOValueName(key.KeyId, value);
        }
        out << "\n";
    }
    ORVODefn defn;
    out << "defn " << ORVOGetDefn(gt, &defn) << " pcs " << defn.PCSCode << " gcs " << defn.GCSCode
        << " datum " << defn.DatumCode << " ellipsoid " << defn.EllipsoidCode << "\n";
    char *proj4 = ORVOGetProj4Defn(&defn);
    out << (proj4 != nullptr ? proj4 : "(no PROJ.4 string)") << "\n";
    std::free(proj4);
    out << PrintedDefn(&defn);
    double x = 10.0, y = 20.0;
    if (ORVOImageToPCS(gt, &x, &y))
        out << ORVODecToDMS(x / 100000.0, "Long", 2) << " " << ORVODecToDMS(y / 100000.0, "Lat", 1)
            << "\n";
    ORVOFree(gt);
    return out.str();
}

std::string DescribeFile(const std::string &path)
{
    TIFF *tif = XTIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return path + "\ncannot open\n";
    std::string text = Describe(path, tif);
    XTIFFClose(tif);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::atoi(argv[1]) : 8;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (threads < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: thread_stress [THREADS [ROUNDS]]\n");
        return 2;
    }

    // A copy of the bundled tables, so that one of them can be replaced.
    orvo_test::TempDir dir;
    const std::string tables = dir.file("tables");
    const std::string bundled = std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv";
    if (mkdir(tables.c_str(), 0700) != 0)
        return 1;
    for (const char *table : kTables) {
        if (!CopyFile(bundled + "/" + table, tables + "/" + table)) {
            std::fprintf(stderr, "thread_stress: cannot copy %s\n", table);
            return 1;
        }
        Age(tables + "/" + table);
    }
    Age(tables);
    setenv("ORVO_CSV", tables.c_str(), 1);

    std::vector<int> codes;
    const std::vector<int> pcs = orvo_test::TableCodes(tables + "/pcs.csv");
    for (std::size_t i = 0; i < pcs.size(); i += 97)
        codes.push_back(pcs[i]);
    for (int code : {4326, 4267, 4269, 4230, KvUserDefined})
        codes.push_back(code);
    const std::vector<std::string> samples = WriteSamples(dir, codes);
    if (samples.empty()) {
        std::fprintf(stderr, "thread_stress: cannot write the sample files\n");
        return 1;
    }

    // The workers' results, one text per thread and file.
    std::vector<std::vector<std::string>> results(threads,
                                                  std::vector<std::string>(samples.size()));
    std::atomic<int> running{threads};
    StartLine start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            start.Arrive();
            // The process's first open, by every thread at once.
            TIFF *first = XTIFFOpen(samples[t % samples.size()].c_str(), "r");
            if (first != nullptr)
                XTIFFClose(first);
            // Odd threads run each round as one table batch.
            for (int round = 0; round < rounds; ++round) {
                if (t % 2 == 1)
                    ORVOBeginCSVBatch();
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    const std::size_t file = (i + static_cast<std::size_t>(t) * 7) % samples.size();
                    std::string text = DescribeFile(samples[file]);
                    if (round > 0 && text != results[t][file])
                        results[t][file] = "changed between rounds:\n" + text;
                    else if (round == 0)
                        results[t][file] = std::move(text);
                }
                if (t % 2 == 1)
                    ORVOEndCSVBatch();
            }
            running.fetch_sub(1);
        });
    }
    // Meanwhile: every table released again and again, and pcs.csv now and
    // then replaced by a copy of itself (a new file, the same rows).
    std::thread releaser([&] {
        for (int n = 0; running.load() > 0; ++n) {
            ORVODeaccessCSV();
            if (n % 8 == 0) {
                const std::string copy = tables + "/pcs.copy";
                if (CopyFile(tables + "/pcs.csv", copy)) {
                    Age(copy);
                    std::rename(copy.c_str(), (tables + "/pcs.csv").c_str());
                    Age(tables);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (std::thread &worker : workers)
        worker.join();
    releaser.join();

    // The same files, one after the other in this thread alone.
    int failures = 0;
    std::size_t described = 0; // files that give a PROJ.4 string at all
    for (std::size_t file = 0; file < samples.size(); ++file) {
        const std::string want = DescribeFile(samples[file]);
        described += want.find("+proj=") != std::string::npos;
        for (int t = 0; t < threads; ++t) {
            if (results[t][file] == want)
                continue;
            if (++failures <= 3)
                std::fprintf(stderr, "thread %d, %s:\n--- got\n%s--- single thread\n%s", t,
                             samples[file].c_str(), results[t][file].c_str(), want.c_str());
        }
    }
    ORVODeaccessCSV();
    std::printf("thread_stress: %d threads x %d rounds x %zu files (%zu with a PROJ.4 "
                "string): %d results differ\n",
                threads, rounds, samples.size(), described, failures);
    return failures == 0 && described * 10 >= samples.size() * 9 ? 0 : 1;
}
