// Indexing the lines of a loaded CSV text in one sweep that finds the very
// lines CSVNextLine would; why it does is in docs/architecture.md (The line
// index).
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVO_CSV_X86 1
#endif

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"

namespace orvo::port {

namespace {

constexpr std::size_t kBlock = 64;

struct BlockMasks {
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t line_ends = 0; // CR or LF
    std::uint64_t line_feeds = 0;
};

// Bit i of the result is the parity of bits 0..i of x.
inline std::uint64_t PrefixParity(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Writes a NUL over every byte of the block whose bit is set.
inline void EndLinesBitByBit(char *block, std::uint64_t ends)
{
    for (; ends != 0; ends &= ends - 1)
        block[__builtin_ctzll(ends)] = '\0';
}

// Bit i of the result is set when byte i of the eight at p is c, found
// for all eight at once in a 64-bit word.
inline std::uint64_t WordMatches(std::uint64_t word, unsigned char c)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    std::uint64_t x = word ^ (0x0101010101010101u * c); // zero bytes where equal
    std::uint64_t zero = ~(((x & kLow7) + kLow7) | x) & 0x8080808080808080u;
    // The high bits of the eight bytes, gathered into the low byte.
    return (zero * 0x0002040810204081u) >> 56;
}

// Portable scanner, eight bytes at a time.  Each scanner gives the special
// bytes of a block and the prefix parity, by the widest means it has.
struct ScalarScanner {
    static std::uint64_t Parity(std::uint64_t x) { return PrefixParity(x); }
    static BlockMasks Scan(const char *p)
    {
        BlockMasks m;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t word;
            std::memcpy(&word, p + 8 * i, 8);
            // Byte j of the text is byte j of the word.
            if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
                word = __builtin_bswap64(word);
            const int shift = 8 * i;
            const std::uint64_t lf = WordMatches(word, '\n');
            m.quotes |= WordMatches(word, '"') << shift;
            m.backslashes |= WordMatches(word, '\\') << shift;
            m.line_feeds |= lf << shift;
            m.line_ends |= (lf | WordMatches(word, '\r')) << shift;
        }
        return m;
    }
};

#if defined(ORVO_CSV_X86) && defined(__SSE2__)
// A carry-less multiplication by all ones is the prefix parity.
__attribute__((target("pclmul,sse2"))) inline std::uint64_t ClmulParity(std::uint64_t x)
{
    __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(x)),
                                           _mm_set1_epi8(static_cast<char>(0xFF)), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

struct Avx2Scanner {
    __attribute__((target("pclmul,sse2"))) static std::uint64_t Parity(std::uint64_t x)
    {
        return ClmulParity(x);
    }
    __attribute__((target("avx2"))) static std::uint64_t Matches(__m256i chunk, char c)
    {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(c))));
    }
    __attribute__((target("avx2"))) static BlockMasks Scan(const char *p)
    {
        BlockMasks m;
        for (int i = 0; i < 2; ++i) {
            __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * i));
            int shift = 32 * i;
            std::uint64_t lf = Matches(chunk, '\n');
            m.quotes |= Matches(chunk, '"') << shift;
            m.backslashes |= Matches(chunk, '\\') << shift;
            m.line_feeds |= lf << shift;
            m.line_ends |= (lf | Matches(chunk, '\r')) << shift;
        }
        return m;
    }
};

#endif

// The first field's integer value of a line whose field is plainly one to
// seven digits (followed by a comma, or by the end of the line or text),
// as nearly every key column reads; -1 for any other line, left to
// ExactFirstField.  end is the text's terminating NUL.
inline int PlainFirstField(const char *line, const char *end)
{
    if (end - line < 8) {
        int value = 0;
        int digits = 0;
        for (; digits < 7 && line[digits] >= '0' && line[digits] <= '9'; ++digits)
            value = value * 10 + (line[digits] - '0');
        char after = line[digits];
        bool plain =
            digits > 0 && (after == ',' || after == '\0' || after == '\n' || after == '\r');
        return plain ? value : -1;
    }
    std::uint64_t bytes;
    std::memcpy(&bytes, line, 8);
    // Byte i of the text is byte i of the word.
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        bytes = __builtin_bswap64(bytes);
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Fu;
    std::uint64_t offsets = bytes ^ 0x3030303030303030u; // a digit's value, if it is one
    std::uint64_t not_digit =
        (offsets & kHigh) | (((offsets & kLow) + 0x0606060606060606u) & kHigh);
    int digits = __builtin_ctzll(not_digit | (std::uint64_t{1} << 63)) >> 3;
    unsigned after = static_cast<unsigned>(bytes >> (8 * digits)) & 0xFF;
    // Bit c of the word is set for the bytes c that may follow the digits.
    constexpr std::uint64_t kFieldEnds = (std::uint64_t{1} << ',') | (std::uint64_t{1} << 0) |
                                         (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r');
    bool plain = (digits > 0) & (after < 64) & static_cast<bool>((kFieldEnds >> (after & 63)) & 1);
    // The digits moved to the top bytes (leading zeros below them), then
    // combined in pairs, fours and eights.
    std::uint64_t v = offsets << ((8 * (8 - digits)) & 63);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
        32;
    return plain ? static_cast<int>(v) : -1;
}

// The value of the first field as the record splits (a quoted "7" is 7, not
// the 0 the raw line reads as); false for a line with no field at all (its
// text starts with a NUL byte), which leaves no index, since a search could
// return it as a record without a key column.
bool ExactFirstField(const char *line, int *value)
{
    if (*line == '\0')
        return false;
    const char *p = line;
    while (*p != '\0' && *p != ',' && *p != '"')
        ++p;
    *value = *p == '"' ? CSVFirstFieldValue(line) : AtoiValue(line);
    return true;
}

// The first fields of the line starts, read in a loop of their own after
// the sweep, which runs faster without them.
void FillFirstFields(char **starts, int *values, std::size_t count, const char *end)
{
    for (std::size_t i = 0; i < count; ++i)
        values[i] = PlainFirstField(starts[i], end);
}

// The first column's integer values, kept only when they never decrease
// from one line to the next, so that a binary search on them finds what a
// line-by-line scan would.  values holds PlainFirstField of each line.
bool AscendingFirstFields(char **starts, int *values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] < 0 && !ExactFirstField(starts[i], &values[i]))
            return false;
        if (i > 0 && values[i] < values[i - 1])
            return false;
    }
    return true;
}

// The block cut down to bytes (at least one, so that it stays a block).
void *ShrinkTo(void *block, std::size_t bytes)
{
    if (bytes > static_cast<std::size_t>(INT_MAX))
        return block;
    void *shrunk = _ORVOrealloc(block, static_cast<int>(bytes));
    return shrunk != nullptr ? shrunk : block;
}

// Line starts and their first fields, collected in blocks grown by
// doubling: a handful of allocations for the whole table, none per line.
struct StartList {
    char **slots = nullptr;
    int *values = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    // Room for every start one block can hold.  The first size is a guess
    // from the text's size (a line of an EPSG table is rarely shorter than
    // 32 bytes), so that a table is indexed without growing the list.
    __attribute__((noinline, cold)) void Enlarge(std::size_t first_capacity)
    {
        const std::size_t wanted = capacity == 0 ? first_capacity : capacity * 2;
        Grow(reinterpret_cast<void **>(&slots), wanted * sizeof(char *), count * sizeof(char *));
        Grow(reinterpret_cast<void **>(&values), wanted * sizeof(int), count * sizeof(int));
        capacity = wanted;
    }

    static void Grow(void **block, std::size_t wanted, std::size_t used)
    {
        void *grown = CPLMallocUnfilled(wanted);
        if (used != 0)
            std::memcpy(grown, *block, used);
        _ORVOFree(*block);
        *block = grown;
    }
};

// The cursor of the start list, kept in locals while a sweep runs: the
// NUL stores into the text could otherwise alias the list's fields and
// force them through memory on every block.
struct StartCursor {
    char **slots;
    std::size_t count;
    std::size_t capacity;
};

// The line starts and line-end bytes of a block.
__attribute__((always_inline)) inline void ApplyBlock(char *block, std::uint64_t ends,
                                                      std::uint64_t begins, StartCursor &at)
{
    if (begins != 0) {
        char *first = block + __builtin_ctzll(begins);
        at.slots[at.count] = first;
        ++at.count;
        for (std::uint64_t more = begins & (begins - 1); more != 0; more &= more - 1) {
            char *line = block + __builtin_ctzll(more);
            at.slots[at.count] = line;
            ++at.count;
        }
    }
    EndLinesBitByBit(block, ends); // only the bits of bytes inside the text are set
}

template <class Scanner>
__attribute__((always_inline)) inline LineIndex Sweep(char *text, std::size_t size)
{
    StartList starts;
    const std::size_t first_capacity = size / 32 + kBlock;
    StartCursor at{nullptr, 0, 0};
    std::size_t line_feeds = 0;
    std::uint64_t in_quotes = 0;       // all ones when the block starts inside quotes
    std::uint64_t after_backslash = 0; // the byte before the block is a backslash
    std::uint64_t after_end = 0;       // the byte before the block ends a line

    for (std::size_t base = 0; base < size; base += kBlock) {
        std::size_t valid = size - base < kBlock ? size - base : kBlock;
        BlockMasks m;
        if (valid == kBlock) {
            m = Scanner::Scan(text + base);
        } else {
            char tail[kBlock] = {}; // NUL padding is no special byte
            std::memcpy(tail, text + base, valid);
            m = Scanner::Scan(tail);
        }
        line_feeds += static_cast<std::size_t>(__builtin_popcountll(m.line_feeds));

        std::uint64_t counted = m.quotes & ~((m.backslashes << 1) | after_backslash);
        std::uint64_t inside = Scanner::Parity(counted) ^ in_quotes;
        std::uint64_t ends = m.line_ends & ~inside;
        std::uint64_t begins = ~ends & ((ends << 1) | after_end);
        if (valid < kBlock) {
            std::uint64_t in_text = (std::uint64_t{1} << valid) - 1;
            ends &= in_text;
            begins &= in_text; // a start at the very end of the text is none
        }
        if (__builtin_expect(at.capacity - at.count < kBlock, 0)) {
            starts.count = at.count;
            starts.Enlarge(first_capacity);
            at = StartCursor{starts.slots, starts.count, starts.capacity};
        }
        ApplyBlock(text + base, ends, begins, at);

        in_quotes = 0 - (inside >> 63);
        after_backslash = m.backslashes >> 63;
        after_end = ends >> 63;
    }
    starts.count = at.count;

    // At most one data line per line feed, as a line-by-line walk that
    // stops at that bound would record.
    std::size_t count = starts.count < line_feeds ? starts.count : line_feeds;
    LineIndex index;
    if (count == 0) {
        _ORVOFree(starts.slots);
        _ORVOFree(starts.values);
        return index;
    }
    index.Count = static_cast<int>(count);
    FillFirstFields(starts.slots, starts.values, count, text + size);
    // The lists stay with the table: room the guess left over goes back.
    const bool ascending = AscendingFirstFields(starts.slots, starts.values, count);
    index.Starts = static_cast<char **>(ShrinkTo(starts.slots, count * sizeof(char *)));
    if (ascending)
        index.FirstFieldValues = static_cast<int *>(ShrinkTo(starts.values, count * sizeof(int)));
    else
        _ORVOFree(starts.values);
    return index;
}

#if defined(ORVO_CSV_X86) && defined(__SSE2__)
__attribute__((target("avx2,popcnt,bmi,pclmul"))) LineIndex SweepAvx2(char *text, std::size_t size)
{
    return Sweep<Avx2Scanner>(text, size);
}

#endif

// The walk of CSVLinesAscend over the line feeds of the text, a block of
// bytes at a time: Feeds gives the mask of the line feeds in the block at
// p (bit i for byte i).
struct AscendWalk {
    const char *end;
    const char *line; // start of the line being read, or null between lines
    int previous = INT_MIN;

    // Takes the line starting at p; false when the quick search could not
    // read it as the index does, or its key is below the one before.
    bool Line(const char *p)
    {
        if (p >= end || *p == '\n' || *p == '\r')
            return true; // an empty line, or the end
        // Plain digits before a comma, as nearly every key reads (the
        // index reads them so too), else the key as the quick search
        // reads it.
        int key = PlainFirstField(p, end);
        if (key < 0 && !CSVLineKey(p, end, &key))
            return false;
        if (key < previous)
            return false;
        previous = key;
        line = p;
        return true;
    }

    // The line feed at p ends the line being read.
    bool Feed(const char *p)
    {
        if (line != nullptr && static_cast<std::size_t>(p - line) >= kQuickLineBytes)
            return false;
        line = nullptr;
        return Line(p + 1);
    }

    // Feeds::Mask(p): the line feeds of the Feeds::kBlock bytes at p.
    template <class Feeds>
    __attribute__((always_inline)) inline bool Run(const char *data)
    {
        constexpr std::size_t block = Feeds::kBlock;
        if (!Line(data))
            return false;
        const char *p = data;
        for (; static_cast<std::size_t>(end - p) >= block; p += block)
            for (std::uint64_t mask = Feeds::Mask(p); mask != 0; mask &= mask - 1)
                if (!Feed(p + __builtin_ctzll(mask)))
                    return false;
        for (; p < end; ++p)
            if (*p == '\n' && !Feed(p))
                return false;
        return line == nullptr || static_cast<std::size_t>(end - line) < kQuickLineBytes;
    }
};

struct PortableFeeds {
    static constexpr std::size_t kBlock = 8;
    static std::uint64_t Mask(const char *p)
    {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
            word = __builtin_bswap64(word);
        return WordMatches(word, '\n');
    }
};

#if defined(ORVO_CSV_X86) && defined(__SSE2__)
struct Avx2Feeds {
    static constexpr std::size_t kBlock = 32;
    __attribute__((target("avx2"))) static std::uint64_t Mask(const char *p)
    {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        return Avx2Scanner::Matches(chunk, '\n');
    }
};

__attribute__((target("avx2,bmi"))) bool LinesAscendAvx2(const char *data, const char *end)
{
    AscendWalk walk{end, nullptr};
    return walk.Run<Avx2Feeds>(data);
}
#endif

} // namespace

namespace {

// The scanner loading uses instead of the best one (Best: no choice
// made); set only by tests.
std::atomic<LineScanner> g_forced_scanner{LineScanner::Best};

LineIndex BestSweep(char *text, std::size_t size)
{
    // The 32-byte comparisons where the processor has them; both scanners
    // give the same result.
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    static const bool has_avx2 = CSVLineScannerAvailable(LineScanner::Avx2);
    if (has_avx2)
        return SweepAvx2(text, size);
#endif
    return Sweep<ScalarScanner>(text, size);
}

} // namespace

bool CSVLineScannerAvailable(LineScanner scanner)
{
    switch (scanner) {
    case LineScanner::Best:
    case LineScanner::Portable: return true;
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    case LineScanner::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
#endif
    default: return false;
    }
}

LineIndex CSVIndexLinesUsing(LineScanner scanner, char *text, std::size_t size)
{
    switch (scanner) {
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    case LineScanner::Avx2: return SweepAvx2(text, size);
#endif
    case LineScanner::Portable: return Sweep<ScalarScanner>(text, size);
    default: return BestSweep(text, size);
    }
}

bool CSVForceLineScanner(LineScanner scanner)
{
    if (!CSVLineScannerAvailable(scanner))
        return false;
    g_forced_scanner.store(scanner);
    return true;
}

LineIndex CSVIndexLines(char *text, std::size_t size)
{
    LineScanner forced = g_forced_scanner.load(std::memory_order_relaxed);
    if (forced != LineScanner::Best)
        return CSVIndexLinesUsing(forced, text, size);
    return BestSweep(text, size);
}

bool CSVLinesAscend(const char *data, const char *end)
{
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    static const bool has_avx2 = CSVLineScannerAvailable(LineScanner::Avx2);
    if (has_avx2 && g_forced_scanner.load(std::memory_order_relaxed) != LineScanner::Portable)
        return LinesAscendAvx2(data, end);
#endif
    AscendWalk walk{end, nullptr};
    return walk.Run<PortableFeeds>(data);
}

} // namespace orvo::port
