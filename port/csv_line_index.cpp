// Indexing the lines of a loaded CSV text in one sweep that finds the very
// lines CSVNextLine would; why it does is in docs/architecture.md (The line
// index).
#include <atomic>
#include <charconv>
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

// The run of digits the eight bytes at line start with: the bytes (byte i
// of the text is byte i of the word), each byte's value less '0' (a
// digit's value, if it is one) and the count of digits before the first
// other byte (all eight read as seven, which the byte after then shows).
struct LeadingDigits {
    std::uint64_t bytes;
    std::uint64_t offsets;
    int digits;

    // The byte after the digits.
    unsigned After() const { return static_cast<unsigned>(bytes >> (8 * digits)) & 0xFF; }
};

inline LeadingDigits ReadLeadingDigits(const char *line)
{
    LeadingDigits lead;
    std::memcpy(&lead.bytes, line, 8);
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        lead.bytes = __builtin_bswap64(lead.bytes);
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
    constexpr std::uint64_t kLow = 0x0F0F0F0F0F0F0F0Fu;
    lead.offsets = lead.bytes ^ 0x3030303030303030u;
    const std::uint64_t not_digit =
        (lead.offsets & kHigh) | (((lead.offsets & kLow) + 0x0606060606060606u) & kHigh);
    lead.digits = __builtin_ctzll(not_digit | (std::uint64_t{1} << 63)) >> 3;
    return lead;
}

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
    const LeadingDigits lead = ReadLeadingDigits(line);
    const int digits = lead.digits;
    const unsigned after = lead.After();
    // Bit c of the word is set for the bytes c that may follow the digits.
    constexpr std::uint64_t kFieldEnds = (std::uint64_t{1} << ',') | (std::uint64_t{1} << 0) |
                                         (std::uint64_t{1} << '\n') | (std::uint64_t{1} << '\r');
    const bool plain =
        (digits > 0) & (after < 64) & static_cast<bool>((kFieldEnds >> (after & 63)) & 1);
    // The digits moved to the top bytes (leading zeros below them), then
    // combined in pairs, fours and eights.
    std::uint64_t v = lead.offsets << ((8 * (8 - digits)) & 63);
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

// The order of the keys the quick search reads, as one number per key.  A
// key of one to seven digits without a leading zero (nearly every key of
// a table) ranks as its digits read as big-endian bytes: a longer digit
// string is the larger number, and digit strings of one length compare as
// text, so the check reads that rank off the line without converting it.
// Every other key ranks in the same order: negative ones below all, those
// of eight digits or more above all.
std::int64_t KeyRank(int key)
{
    if (key < 0)
        return key;
    if (key >= 10000000)
        return (std::int64_t{1} << 56) + key;
    char digits[8];
    const char *const digits_end = std::to_chars(digits, digits + sizeof digits, key).ptr;
    std::int64_t rank = 0;
    for (const char *d = digits; d < digits_end; ++d)
        rank = (rank << 8) | static_cast<unsigned char>(*d);
    return rank;
}

// The rank of the key of the line at p, read from the eight bytes there,
// when the line plainly starts with one to seven digits, the first not a
// zero, and a comma (as a line of nearly every table does); false for any
// other line, left to KeyRank.
inline bool PlainRank(const char *p, std::int64_t *rank)
{
    const LeadingDigits lead = ReadLeadingDigits(p);
    const auto shift = static_cast<unsigned>(lead.digits) * 8;
    *rank = static_cast<std::int64_t>(__builtin_bswap64(lead.bytes) >> ((64 - shift) & 63));
    const unsigned first = static_cast<unsigned>(lead.offsets & 0xFF);
    return (lead.After() == ',') & (first - 1 < 9);
}

// The check of CSVQuickDataStart, one walk over the text a block of bytes
// at a time: Feeds::Scan gives the line feeds of the block at p (bit i for
// byte i) and its events, the line feeds with the CRs and quotes.  Blocks
// without CRs and quotes (nearly all of a table) cost the line feeds
// alone, each line the rank of its key read off its first bytes.
struct QuickCheck {
    const char *text;
    const char *end;
    const char *data = nullptr; // the first data line: after the header's line feed
    const char *line = nullptr; // start of the line being read; null in the header
    std::int64_t previous = INT64_MIN;
    bool inside = false; // inside quotes

    // Takes the data line starting at p; false when the quick search could
    // not read it as the index does, or its key is below the one before.
    bool Line(const char *p)
    {
        std::int64_t rank;
        if (end - p < 8 || !PlainRank(p, &rank)) {
            if (p >= end || *p == '\n' || *p == '\r')
                return true; // an empty line, or the end
            int key = PlainFirstField(p, end);
            if (key < 0 && !CSVLineKey(p, end, &key))
                return false;
            rank = KeyRank(key);
        }
        if (rank < previous)
            return false;
        previous = rank;
        return true;
    }

    // The line feed at p (outside quotes) ends the header or a data line.
    bool Feed(const char *p)
    {
        if (__builtin_expect(line == nullptr, 0))
            data = p + 1;
        else if (static_cast<std::size_t>(p - line) >= kQuickLineBytes)
            return false;
        line = p + 1;
        return Line(p + 1);
    }

    // The events of a block that holds CRs or quotes, or starts inside
    // quotes, in order: no line feed inside quotes and no CR but right
    // before a line feed.  Quotes count as the index counts them: not
    // after a backslash.
    bool Events(const char *block, std::uint64_t events)
    {
        for (; events != 0; events &= events - 1) {
            const char *p = block + __builtin_ctzll(events);
            if (*p == '\n') {
                if (inside || !Feed(p))
                    return false;
            } else if (*p == '\r') {
                if (p + 1 == end || p[1] != '\n')
                    return false;
            } else if (p == text || p[-1] != '\\') {
                inside = !inside;
            }
        }
        return true;
    }

    // Feed for the line feed at p of a data line, when the line after it
    // plainly has a key not below the one before (the lines of nearly every
    // table): that line taken without the checks Feed makes for any other.
    // Far from the end, the line's first eight bytes lie in the text.
    template <bool kFarFromEnd>
    __attribute__((always_inline)) inline bool FastFeed(const char *p)
    {
        const char *next = p + 1;
        std::int64_t rank = 0;
        // In the header (line null) the distance is the address itself,
        // never that small: Feed then takes the header's end.
        const bool plain =
            reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(line) <
                kQuickLineBytes &&
            (kFarFromEnd || end - next >= 8) && PlainRank(next, &rank);
        if (__builtin_expect(!plain || rank < previous, 0))
            return Feed(p);
        previous = rank;
        line = next;
        return true;
    }

    // The block at p, whose bytes past the text (if any) are NULs in scan.
    template <class Feeds, bool kFarFromEnd>
    __attribute__((always_inline)) inline bool Block(const char *p, const char *scan)
    {
        bool odd = false;
        std::uint64_t feeds = Feeds::Scan(scan, &odd);
        if (__builtin_expect(odd, 0) || __builtin_expect(inside, 0))
            return Events(p, feeds | Feeds::Odd(scan));
        for (; feeds != 0; feeds &= feeds - 1)
            if (!FastFeed<kFarFromEnd>(p + __builtin_ctzll(feeds)))
                return false;
        return true;
    }

    template <class Feeds>
    __attribute__((always_inline)) inline bool Run()
    {
        constexpr std::size_t block = Feeds::kBlock;
        if (text == end || *text == '\n' || *text == '\r')
            return false; // no header line to read past
        const char *p = text;
        // A line that starts in a block ends its first eight bytes at most
        // eight bytes after it.
        for (; static_cast<std::size_t>(end - p) >= block + 8; p += block)
            if (!Block<Feeds, true>(p, p))
                return false;
        for (; static_cast<std::size_t>(end - p) >= block; p += block)
            if (!Block<Feeds, false>(p, p))
                return false;
        if (p < end) {
            char tail[block] = {}; // NUL padding is no special byte
            std::memcpy(tail, p, static_cast<std::size_t>(end - p));
            if (!Block<Feeds, false>(p, tail))
                return false;
        }
        if (inside)
            return false;
        if (line == nullptr) {
            data = end; // a header alone
            return true;
        }
        return static_cast<std::size_t>(end - line) < kQuickLineBytes;
    }
};

template <class Feeds>
__attribute__((always_inline)) inline long QuickCheckWith(const char *text, std::size_t size)
{
    QuickCheck check{text, text + size};
    return check.Run<Feeds>() ? static_cast<long>(check.data - text) : -1;
}

// Each scanner gives the line feeds of a block (bit i for byte i) and
// whether it holds an odd byte (a CR or a quote); Odd gives their bits.
// Eight bytes at a time:
struct PortableFeeds {
    static constexpr std::size_t kBlock = 8;
    static std::uint64_t Word(const char *p)
    {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
            word = __builtin_bswap64(word);
        return word;
    }
    static std::uint64_t Odd(const char *p)
    {
        const std::uint64_t word = Word(p);
        return WordMatches(word, '\r') | WordMatches(word, '"');
    }
    static std::uint64_t Scan(const char *p, bool *odd)
    {
        *odd = Odd(p) != 0;
        return WordMatches(Word(p), '\n');
    }
};

#if defined(ORVO_CSV_X86) && defined(__SSE2__)
// 64 bytes at a time.  The odd bytes are those that a lookup by their low
// four bits gives back: CR and quote have distinct ones, and the other
// entries have their top bit set, which no byte found there has.
struct Avx2Feeds {
    static constexpr std::size_t kBlock = 64;
    __attribute__((target("avx2"))) static __m256i OddBytes(__m256i chunk)
    {
        const __m256i table =
            _mm256_setr_epi8(-1, -1, '"', -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\r', -1, -1, -1,
                             -1, '"', -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\r', -1, -1);
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, chunk), chunk);
    }
    __attribute__((target("avx2"))) static __m256i Load(const char *p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    __attribute__((target("avx2"))) static std::uint64_t Odd(const char *p)
    {
        const std::uint64_t low =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(OddBytes(Load(p))));
        const std::uint64_t high =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(OddBytes(Load(p + 32))));
        return low | (high << 32);
    }
    __attribute__((target("avx2"))) static std::uint64_t Scan(const char *p, bool *odd)
    {
        const __m256i low = Load(p);
        const __m256i high = Load(p + 32);
        const __m256i odd_bytes = _mm256_or_si256(OddBytes(low), OddBytes(high));
        *odd = _mm256_testz_si256(odd_bytes, odd_bytes) == 0;
        return Avx2Scanner::Matches(low, '\n') | (Avx2Scanner::Matches(high, '\n') << 32);
    }
};

__attribute__((target("avx2,bmi,bmi2"))) long QuickCheckAvx2(const char *text, std::size_t size)
{
    return QuickCheckWith<Avx2Feeds>(text, size);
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

long CSVQuickDataStart(const char *text, std::size_t size)
{
#if defined(ORVO_CSV_X86) && defined(__SSE2__)
    static const bool has_avx2 = CSVLineScannerAvailable(LineScanner::Avx2) &&
                                 __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    if (has_avx2 && g_forced_scanner.load(std::memory_order_relaxed) != LineScanner::Portable)
        return QuickCheckAvx2(text, size);
#endif
    return QuickCheckWith<PortableFeeds>(text, size);
}
} // namespace orvo::port
