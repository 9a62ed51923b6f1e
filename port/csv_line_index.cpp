// Indexing the lines of a loaded CSV text in one sweep.
//
// The text is examined 64 bytes at a time.  Quotes that count (those not
// preceded by a backslash) give, by a running parity, which bytes lie
// inside quotes; every CR or LF outside quotes is a line-end byte, and a
// line starts at each byte that follows one without being one.  Because a
// line only ends where the quote count is even, the parity carried across
// lines is exactly the per-line count that CSVNextLine keeps, and the byte
// before a line start is a line end, never a backslash; so the sweep finds
// the very lines CSVNextLine would, without walking the text once per line.
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVO_CSV_X86 1
#endif

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"

namespace orvo_port {

namespace {

constexpr std::size_t kBlock = 64;

struct BlockMasks {
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t line_ends = 0; // CR or LF
    std::uint64_t line_feeds = 0;
};

// Portable scanner, one byte at a time.
struct ScalarScanner {
    static BlockMasks Scan(const char *p)
    {
        BlockMasks m;
        for (std::size_t i = 0; i < kBlock; ++i) {
            std::uint64_t bit = std::uint64_t{1} << i;
            switch (p[i]) {
            case '"': m.quotes |= bit; break;
            case '\\': m.backslashes |= bit; break;
            case '\n': m.line_feeds |= bit; m.line_ends |= bit; break;
            case '\r': m.line_ends |= bit; break;
            default: break;
            }
        }
        return m;
    }
};

#if defined(ORVO_CSV_X86) && defined(__SSE2__)
struct Sse2Scanner {
    static std::uint64_t Matches(__m128i chunk, char c)
    {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
    }
    static BlockMasks Scan(const char *p)
    {
        BlockMasks m;
        for (int i = 0; i < 4; ++i) {
            __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
            int shift = 16 * i;
            std::uint64_t lf = Matches(chunk, '\n');
            m.quotes |= Matches(chunk, '"') << shift;
            m.backslashes |= Matches(chunk, '\\') << shift;
            m.line_feeds |= lf << shift;
            m.line_ends |= (lf | Matches(chunk, '\r')) << shift;
        }
        return m;
    }
};

struct Avx2Scanner {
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

struct Avx512Scanner {
    __attribute__((target("avx512f,avx512bw"))) static BlockMasks Scan(const char *p)
    {
        __m512i block = _mm512_loadu_si512(p);
        BlockMasks m;
        m.quotes = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('"'));
        m.backslashes = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\\'));
        m.line_feeds = _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\n'));
        m.line_ends = m.line_feeds | _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\r'));
        return m;
    }
};
#endif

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

// The first column's integer values, kept only when they never decrease
// from one line to the next, so that a binary search on them finds what a
// line-by-line scan would.  The value is that of the first field as the
// record splits (a quoted "7" is 7, not the 0 the raw line reads as), and
// a line with no field at all (its text starts with a NUL byte) leaves no
// index, since a search could return it as a record without a key column.
int *AscendingFirstFields(char **starts, std::size_t count)
{
    auto values = static_cast<int *>(orvoCPLMalloc(count * sizeof(int)));
    for (std::size_t i = 0; i < count; ++i) {
        const char *line = starts[i];
        if (*line == '\0') {
            _ORVOFree(values);
            return nullptr;
        }
        const char *p = line;
        while (*p != '\0' && *p != ',' && *p != '"')
            ++p;
        bool quoted = *p == '"';
        values[i] = quoted ? CSVFirstFieldValue(line) : AtoiValue(line);
        if (i > 0 && values[i] < values[i - 1]) {
            _ORVOFree(values);
            return nullptr;
        }
    }
    return values;
}

// Line starts, collected in a block grown by doubling: a handful of
// allocations for the whole table, none per line.
struct StartList {
    char **slots = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    // Room for every start one block can hold.
    void Reserve()
    {
        if (capacity - count >= kBlock)
            return;
        capacity = capacity == 0 ? 1024 : capacity * 2;
        slots = static_cast<char **>(orvoCPLRealloc(slots, capacity * sizeof(char *)));
    }
};

inline int LowestBit(std::uint64_t bits)
{
    return __builtin_ctzll(bits | (std::uint64_t{1} << 63));
}

// The line-end bytes and line starts of a block: the first two of each
// are handled without a branch on how many there are (a block rarely
// holds more), which matters more than any other cost here.
inline void ApplyBlock(char *block, std::uint64_t ends, std::uint64_t begins, StartList &starts)
{
    char scratch;
    std::uint64_t rest = ends;
    char *first = rest != 0 ? block + LowestBit(rest) : &scratch;
    *first = '\0';
    rest &= rest - 1;
    char *second = rest != 0 ? block + LowestBit(rest) : &scratch;
    *second = '\0';
    rest = rest != 0 ? rest & (rest - 1) : 0;
    for (; rest != 0; rest &= rest - 1)
        block[__builtin_ctzll(rest)] = '\0';

    std::size_t n = static_cast<std::size_t>(__builtin_popcountll(begins));
    char **out = starts.slots + starts.count;
    out[0] = block + LowestBit(begins);
    std::uint64_t more = begins & (begins - 1);
    out[1] = block + LowestBit(more);
    if (n > 2) {
        more &= more - 1;
        for (std::size_t i = 2; more != 0; more &= more - 1)
            out[i++] = block + __builtin_ctzll(more);
    }
    starts.count += n;
}

template <class Scanner>
__attribute__((always_inline)) inline LineIndex Sweep(char *text, std::size_t size)
{
    StartList starts;
    std::size_t line_feeds = 0;
    bool in_quotes = false;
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
        std::uint64_t inside = PrefixParity(counted);
        if (in_quotes)
            inside = ~inside;
        std::uint64_t ends = m.line_ends & ~inside;
        std::uint64_t begins = ~ends & ((ends << 1) | after_end);
        if (valid < kBlock) {
            std::uint64_t in_text = (std::uint64_t{1} << valid) - 1;
            ends &= in_text;
            begins &= in_text; // a start at the very end of the text is none
        }
        starts.Reserve();
        ApplyBlock(text + base, ends, begins, starts);

        in_quotes = (inside >> 63) != 0;
        after_backslash = m.backslashes >> 63;
        after_end = ends >> 63;
    }

    // At most one data line per line feed, as a line-by-line walk that
    // stops at that bound would record.
    std::size_t count = starts.count < line_feeds ? starts.count : line_feeds;
    LineIndex index;
    if (count == 0) {
        _ORVOFree(starts.slots);
        return index;
    }
    index.Starts = starts.slots;
    index.Count = static_cast<int>(count);
    index.FirstFieldValues = AscendingFirstFields(index.Starts, count);
    return index;
}

#if defined(ORVO_CSV_X86) && defined(__SSE2__)
__attribute__((target("avx2,popcnt,bmi"))) LineIndex SweepAvx2(char *text, std::size_t size)
{
    return Sweep<Avx2Scanner>(text, size);
}

__attribute__((target("avx512f,avx512bw,popcnt,bmi"))) LineIndex SweepAvx512(char *text,
                                                                           std::size_t size)
{
    return Sweep<Avx512Scanner>(text, size);
}
#endif

} // namespace

bool CSVLineScannerAvailable(LineScanner scanner)
{
    switch (scanner) {
    case LineScanner::Best:
    case LineScanner::Portable:
        return true;
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    case LineScanner::Sse2:
        return true;
    case LineScanner::Avx2:
        return __builtin_cpu_supports("avx2");
    case LineScanner::Avx512:
        return __builtin_cpu_supports("avx512bw");
#endif
    default:
        return false;
    }
}

LineIndex CSVIndexLinesUsing(LineScanner scanner, char *text, std::size_t size)
{
    switch (scanner) {
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    case LineScanner::Sse2:
        return Sweep<Sse2Scanner>(text, size);
    case LineScanner::Avx2:
        return SweepAvx2(text, size);
    case LineScanner::Avx512:
        return SweepAvx512(text, size);
#endif
    case LineScanner::Portable:
        return Sweep<ScalarScanner>(text, size);
    default:
        return CSVIndexLines(text, size);
    }
}

LineIndex CSVIndexLines(char *text, std::size_t size)
{
    // The widest byte comparison the processor offers; all give the same
    // result.
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    static const bool has_avx512 = CSVLineScannerAvailable(LineScanner::Avx512);
    static const bool has_avx2 = CSVLineScannerAvailable(LineScanner::Avx2);
    if (has_avx512)
        return SweepAvx512(text, size);
    if (has_avx2)
        return SweepAvx2(text, size);
    return Sweep<Sse2Scanner>(text, size);
#else
    return Sweep<ScalarScanner>(text, size);
#endif
}

} // namespace orvo_port
