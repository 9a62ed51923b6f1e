// A catalogue read by several threads at once.  One thread adds paths in
// order and takes the rows back in that order; each reading thread makes
// one call that reads chunk after chunk while there are any.  A reader of
// an interpreter's catalogue thus returns to the interpreter only when
// the queue runs dry, not after every chunk: each return waits for the
// interpreter's lock, which the thread loading the rows holds most of the
// time, and with one return per chunk those waits took as long as the
// reading itself.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "orvo_proj.h"
#include "proj/bridge_context.h"

namespace {

enum class ChunkState { Waiting, Reading, Done };

struct Chunk {
    std::vector<std::string> paths;
    ChunkState state = ChunkState::Waiting;
    void *data = nullptr; // ORVOProjFree's, the caller's once taken
    std::size_t length = 0;
    std::string error; // why data is null when done
};

} // namespace

struct ORVOProjRowQueue {
    long directory = 0;
    int format = ORVO_PROJ_ROWS_PICKLE;
    std::size_t chunk_size = 16;
    int max_readers = 1;

    std::mutex lock;
    std::condition_variable chunk_done;
    // Every chunk not yet taken, in path order; a reader holds a reference
    // to the chunk it reads (a deque keeps those valid while chunks are
    // added at the back and taken at the front, and a chunk being read is
    // never taken).
    std::deque<Chunk> chunks;
    std::size_t unread = 0;           // index in chunks of the first waiting chunk
    std::vector<std::string> partial; // paths of the chunk being filled
    int readers = 0;                  // reading calls asked for and not yet returned
    bool finished = false;
    bool cancelled = false;
    bool owner_gone = false;

    ~ORVOProjRowQueue()
    {
        for (Chunk &chunk : chunks)
            ORVOProjFree(chunk.data);
    }
};

namespace {

void ReadChunk(const ORVOProjRowQueue &queue, Chunk &chunk, void **data, std::size_t *length,
               std::string *error)
{
    std::vector<const char *> paths;
    paths.reserve(chunk.paths.size());
    for (const std::string &path : chunk.paths)
        paths.push_back(path.c_str());
    const int count = static_cast<int>(paths.size());
    if (queue.format == ORVO_PROJ_ROWS_JSON_LINES) {
        char *lines = ORVOProjInfoJSONLines(paths.data(), count, queue.directory);
        *data = lines;
        *length = lines != nullptr ? std::char_traits<char>::length(lines) : 0;
    } else {
        *data = ORVOProjInfoRowsPickle(paths.data(), count, queue.directory, length);
    }
    if (*data == nullptr)
        *error = orvo::proj::LastError();
}

// Reads one chunk outside the lock; called with the lock held and the
// chunk marked as being read, returns with the lock held again.
void ReadHeld(ORVOProjRowQueue &queue, Chunk &chunk, std::unique_lock<std::mutex> &held)
{
    void *data = nullptr;
    std::size_t length = 0;
    std::string error;
    held.unlock();
    try {
        ReadChunk(queue, chunk, &data, &length, &error);
    } catch (const std::bad_alloc &) {
        error = "out of memory";
    }
    held.lock();
    chunk.data = data;
    chunk.length = length;
    if (data == nullptr)
        chunk.error = error.empty() ? std::string("out of memory") : error;
    chunk.state = ChunkState::Done;
    queue.chunk_done.notify_all();
}

// How many more readers the waiting chunks call for; they are counted as
// readers from now on.  Called with the lock held.
int ReadersWanted(ORVOProjRowQueue &queue)
{
    const std::size_t waiting = queue.chunks.size() - queue.unread;
    const int room = queue.max_readers - queue.readers;
    const int wanted = static_cast<int>(std::min<std::size_t>(waiting, room > 0 ? room : 0));
    queue.readers += wanted;
    return wanted;
}

void PushPartial(ORVOProjRowQueue &queue)
{
    queue.chunks.emplace_back();
    queue.chunks.back().paths.swap(queue.partial);
    queue.partial.reserve(queue.chunk_size);
}

} // namespace

extern "C" {

ORVO_PROJ_API ORVOProjRowQueue *ORVOProjRowQueueNew(long directory, int format, int chunk,
                                                    int readers)
{
    if ((format != ORVO_PROJ_ROWS_PICKLE && format != ORVO_PROJ_ROWS_JSON_LINES) || chunk < 1 ||
        readers < 1) {
        orvo::proj::SetError("no such format, or no paths or readers per chunk");
        return nullptr;
    }
    auto *queue = new (std::nothrow) ORVOProjRowQueue;
    if (queue == nullptr) {
        orvo::proj::SetError("out of memory");
        return nullptr;
    }
    queue->directory = directory;
    queue->format = format;
    queue->chunk_size = static_cast<std::size_t>(chunk);
    queue->max_readers = readers;
    return queue;
}

ORVO_PROJ_API int ORVOProjRowQueueAdd(ORVOProjRowQueue *queue, const char *const *paths, int count)
{
    if (queue == nullptr || count < 0 || (count > 0 && paths == nullptr)) {
        orvo::proj::SetError("no queue or paths");
        return -1;
    }
    try {
        std::lock_guard<std::mutex> hold(queue->lock);
        if (queue->finished || queue->owner_gone) {
            orvo::proj::SetError("the queue takes no more paths");
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            queue->partial.emplace_back(paths[i] != nullptr ? paths[i] : "");
            if (queue->partial.size() == queue->chunk_size)
                PushPartial(*queue);
        }
        return ReadersWanted(*queue);
    } catch (const std::bad_alloc &) {
        orvo::proj::SetError("out of memory");
        return -1;
    }
}

ORVO_PROJ_API int ORVOProjRowQueueFinish(ORVOProjRowQueue *queue)
{
    if (queue == nullptr) {
        orvo::proj::SetError("no queue");
        return -1;
    }
    try {
        std::lock_guard<std::mutex> hold(queue->lock);
        if (!queue->finished && !queue->partial.empty())
            PushPartial(*queue);
        queue->finished = true;
        queue->chunk_done.notify_all();
        return ReadersWanted(*queue);
    } catch (const std::bad_alloc &) {
        orvo::proj::SetError("out of memory");
        return -1;
    }
}

ORVO_PROJ_API int ORVOProjRowQueueWork(ORVOProjRowQueue *queue)
{
    if (queue == nullptr)
        return 0;
    int read = 0;
    std::unique_lock<std::mutex> held(queue->lock);
    while (!queue->cancelled && queue->unread < queue->chunks.size()) {
        Chunk &chunk = queue->chunks[queue->unread++];
        chunk.state = ChunkState::Reading;
        ReadHeld(*queue, chunk, held);
        ++read;
    }
    --queue->readers;
    queue->chunk_done.notify_all();
    const bool last = queue->owner_gone && queue->readers == 0;
    held.unlock();
    if (last)
        delete queue;
    return read;
}

ORVO_PROJ_API int ORVOProjRowQueueNext(ORVOProjRowQueue *queue, void **data, size_t *length)
{
    if (queue == nullptr || data == nullptr || length == nullptr) {
        orvo::proj::SetError("no queue, data or length");
        return -1;
    }
    *data = nullptr;
    *length = 0;
    std::unique_lock<std::mutex> held(queue->lock);
    for (;;) {
        if (queue->cancelled) {
            orvo::proj::SetError("the queue was cancelled");
            return -1;
        }
        if (!queue->chunks.empty() && queue->chunks.front().state == ChunkState::Done)
            break;
        if (queue->chunks.empty()) {
            if (queue->finished)
                return 0;
            // Only the caller could add the chunk it would wait for.
            orvo::proj::SetError("no chunk is coming: add paths or finish the queue first");
            return -1;
        }
        queue->chunk_done.wait(held);
    }
    Chunk chunk = std::move(queue->chunks.front());
    queue->chunks.pop_front();
    --queue->unread;
    if (chunk.data == nullptr) {
        orvo::proj::SetError(chunk.error);
        return -1;
    }
    *data = chunk.data;
    *length = chunk.length;
    return 1;
}

ORVO_PROJ_API void ORVOProjRowQueueCancel(ORVOProjRowQueue *queue)
{
    if (queue == nullptr)
        return;
    std::lock_guard<std::mutex> hold(queue->lock);
    queue->cancelled = true;
    queue->chunk_done.notify_all();
}

ORVO_PROJ_API void ORVOProjRowQueueFree(ORVOProjRowQueue *queue)
{
    if (queue == nullptr)
        return;
    std::unique_lock<std::mutex> held(queue->lock);
    queue->cancelled = true;
    queue->owner_gone = true;
    queue->chunk_done.notify_all();
    const bool last = queue->readers == 0;
    held.unlock();
    if (last)
        delete queue;
}

} // extern "C"
