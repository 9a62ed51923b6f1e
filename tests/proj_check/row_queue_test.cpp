// A catalogue's row queue: rows in the order of the paths whichever
// thread reads them, the same bytes as one call over the paths, and a
// queue released only when its last reading call returns.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "orvo_proj.h"

namespace {

// Every seventh path the sample file, the others missing files, each
// named by its place: an error row names its path, so the order shows.
std::vector<std::string> SomePaths(int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(i % 7 == 0 ? std::string(ORVO_SAMPLE_TIFF)
                                   : "/nonexistent/" + std::to_string(i) + ".tif");
    return paths;
}

std::vector<const char *> Pointers(const std::vector<std::string> &paths, size_t from, size_t to)
{
    std::vector<const char *> pointers;
    for (size_t i = from; i < to && i < paths.size(); ++i)
        pointers.push_back(paths[i].c_str());
    return pointers;
}

struct Readers {
    ORVOProjRowQueue *queue;
    std::vector<std::thread> threads;
    void Start(int calls)
    {
        ASSERT_GE(calls, 0);
        for (int i = 0; i < calls; ++i)
            threads.emplace_back([q = queue] { ORVOProjRowQueueWork(q); });
    }
    void Join()
    {
        for (std::thread &thread : threads)
            thread.join();
        threads.clear();
    }
};

std::string Bytes(void *data, size_t length)
{
    std::string bytes(static_cast<const char *>(data), length);
    ORVOProjFree(data);
    return bytes;
}

} // namespace

TEST(RowQueue, ChunksComeInPathOrderAsOneCallMakesThem)
{
    const std::vector<std::string> paths = SomePaths(101);
    const int chunk = 4;
    for (int format : {ORVO_PROJ_ROWS_JSON_LINES, ORVO_PROJ_ROWS_PICKLE}) {
        SCOPED_TRACE(format);
        ORVOProjRowQueue *queue = ORVOProjRowQueueNew(0, format, chunk, 3);
        ASSERT_NE(queue, nullptr);
        Readers readers{queue, {}};
        // Batches that are no whole number of chunks.
        for (size_t at = 0; at < paths.size(); at += 9) {
            const std::vector<const char *> batch = Pointers(paths, at, at + 9);
            readers.Start(ORVOProjRowQueueAdd(queue, batch.data(), static_cast<int>(batch.size())));
        }
        readers.Start(ORVOProjRowQueueFinish(queue));
        const char *late[] = {"late.tif"};
        EXPECT_EQ(ORVOProjRowQueueAdd(queue, late, 1), -1);

        size_t first = 0;
        void *data = nullptr;
        size_t length = 0;
        int got = 0;
        while ((got = ORVOProjRowQueueNext(queue, &data, &length)) == 1) {
            const std::vector<const char *> own = Pointers(paths, first, first + chunk);
            size_t expected_length = 0;
            void *expected =
                format == ORVO_PROJ_ROWS_PICKLE
                    ? ORVOProjInfoRowsPickle(own.data(), static_cast<int>(own.size()), 0,
                                             &expected_length)
                    : ORVOProjInfoJSONLines(own.data(), static_cast<int>(own.size()), 0);
            if (format == ORVO_PROJ_ROWS_JSON_LINES)
                expected_length = std::string(static_cast<const char *>(expected)).size();
            EXPECT_EQ(Bytes(data, length), Bytes(expected, expected_length)) << first;
            first += own.size();
        }
        EXPECT_EQ(got, 0);
        EXPECT_EQ(first, paths.size());
        readers.Join();
        ORVOProjRowQueueFree(queue);
    }
}

// The owner may give up while the readers read: the queue, with the rows
// nobody took, goes with the last reading call (the sanitizer build sees
// a use after release or a leak).
TEST(RowQueue, AQueueGivenUpGoesWithItsLastReader)
{
    const std::vector<std::string> paths = SomePaths(400);
    for (int taken : {0, 3}) {
        ORVOProjRowQueue *queue = ORVOProjRowQueueNew(0, ORVO_PROJ_ROWS_PICKLE, 2, 4);
        ASSERT_NE(queue, nullptr);
        Readers readers{queue, {}};
        const std::vector<const char *> all = Pointers(paths, 0, paths.size());
        readers.Start(ORVOProjRowQueueAdd(queue, all.data(), static_cast<int>(all.size())));
        for (int i = 0; i < taken; ++i) {
            void *data = nullptr;
            size_t length = 0;
            ASSERT_EQ(ORVOProjRowQueueNext(queue, &data, &length), 1);
            ORVOProjFree(data);
        }
        ORVOProjRowQueueFree(queue);
        readers.Join();
    }
}

TEST(RowQueue, CallsThatCouldNeverBeAnsweredFail)
{
    EXPECT_EQ(ORVOProjRowQueueNew(0, 7, 16, 1), nullptr);
    EXPECT_EQ(ORVOProjRowQueueNew(0, ORVO_PROJ_ROWS_PICKLE, 0, 1), nullptr);
    EXPECT_EQ(ORVOProjRowQueueNew(0, ORVO_PROJ_ROWS_PICKLE, 16, 0), nullptr);

    ORVOProjRowQueue *queue = ORVOProjRowQueueNew(0, ORVO_PROJ_ROWS_JSON_LINES, 16, 1);
    ASSERT_NE(queue, nullptr);
    void *data = nullptr;
    size_t length = 0;
    // Nothing added: no chunk would ever come.
    EXPECT_EQ(ORVOProjRowQueueNext(queue, &data, &length), -1);
    EXPECT_EQ(ORVOProjRowQueueFinish(queue), 0);
    EXPECT_EQ(ORVOProjRowQueueNext(queue, &data, &length), 0);
    ORVOProjRowQueueCancel(queue);
    EXPECT_EQ(ORVOProjRowQueueNext(queue, &data, &length), -1);
    EXPECT_STREQ(ORVOProjLastError(), "the queue was cancelled");
    ORVOProjRowQueueFree(queue);
}
