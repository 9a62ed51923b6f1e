// ORVOImport: reads a text listing back into a handle.
#include <cstdio>
#include <cstring>
#include <memory>

#include "names/listing_scanner.h"
#include "orvo.h"
#include "port/vesk.h"

namespace {

using orvo_names::kScanLineTooLong;

// Limits of the reader, in characters without the terminating NUL.  The
// name and type widths are written into the scan formats below.
constexpr std::size_t kHeaderLineLimit = 1023;
constexpr std::size_t kKeyLineLimit = ORVO_SCAN_BUFFER_SIZE - 1;
constexpr int kMaxTagValues = 100;
constexpr int kMaxKeyDoubles = 100;
constexpr int kMaxKeyShorts = 400;
// "%99[^( ]" and "%999[^( ]" / "%19[^,]" need buffers one larger.
constexpr std::size_t kTagNameSize = 100;
constexpr std::size_t kKeyNameSize = 1000;
constexpr std::size_t kTypeNameSize = 20;

void Report(const char *text) { vesk_Fprintf(stderr, "Parsing Error at '%s'\n", text); }

bool StartsWith(const char *line, const char *prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char *SkipBlanks(const char *p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// After a value: on to the next space (or the line's end), then past the
// spaces and tabs that separate values.
const char *NextValue(const char *p)
{
    while (*p != '\0' && *p != ' ')
        ++p;
    return SkipBlanks(p);
}

bool IsModelTag(int tag)
{
    return tag == ModelPixelScaleTag || tag == ModelTiepointTag ||
           tag == ModelTransformationTag;
}

enum class Block { End, Done, Failed };

class ListingReader {
public:
    ListingReader(ORVO *gt, ORVOScanCallback scan, void *aux, bool default_scanner)
        : gt_(gt), scan_(scan), aux_(aux), default_scanner_(default_scanner)
    {
    }

    int Run()
    {
        if (!Next(kHeaderLineLimit) || !StartsWith(line_, "Geotiff_"))
            return 0;

        short version = 0;
        if (!Next(kHeaderLineLimit) || vesk_Sscanf(line_, "Version: %hd", &version) != 1)
            return 0;
        gt_->Version = static_cast<unsigned short>(version);

        short revision = 0;
        short minor = 0;
        if (!Next(kHeaderLineLimit) ||
            vesk_Sscanf(line_, "Key_Revision: %1hd.%hd", &revision, &minor) != 2)
            return 0;
        gt_->KeyRevision = static_cast<unsigned short>(revision);
        gt_->MinorRevision = static_cast<unsigned short>(minor);

        if (!Next(kHeaderLineLimit) || !StartsWith(line_, "Tagged_I"))
            return 0;
        for (Block result; (result = TagBlock()) != Block::End;) {
            if (result == Block::Failed)
                return 0;
        }

        if (!Next(kHeaderLineLimit) || !StartsWith(line_, "Keyed_In"))
            return 0;
        for (Block result; (result = KeyBlock()) != Block::End;) {
            if (result == Block::Failed)
                return 0;
        }
        return 1;
    }

private:
    // Reads the next line into line_.  False at the end of the input (a
    // negative result or an empty buffer: a stale line is never parsed
    // again) and, with a report, for a line longer than `limit`.
    bool Next(std::size_t limit)
    {
        line_[0] = '\0';
        line_[sizeof line_ - 1] = '\0';
        const int result = scan_(line_, aux_);
        // A callback that wrote the whole buffer without a terminator ran
        // past what a line may hold.
        const bool unterminated = line_[sizeof line_ - 1] != '\0';
        line_[sizeof line_ - 1] = '\0';
        if (result < 0 || line_[0] == '\0')
            return false;
        if (unterminated || (default_scanner_ && result == kScanLineTooLong) ||
            std::strlen(line_) > limit) {
            Report(line_);
            return false;
        }
        return true;
    }

    Block TagBlock()
    {
        if (!Next(kHeaderLineLimit))
            return Block::Failed;
        if (StartsWith(line_, "End_Of_T"))
            return Block::End;

        char name[kTagNameSize];
        int rows = 0;
        int columns = 0;
        if (vesk_Sscanf(line_, "%99[^( ] (%d,%d):\n", name, &rows, &columns) != 3 ||
            rows < 0 || columns < 1 || rows > kMaxTagValues || columns > kMaxTagValues ||
            rows * columns > kMaxTagValues) {
            Report(line_);
            return Block::Failed;
        }
        // Only the model tags are listed; any other tag number would reach
        // the file with values of the wrong type.
        const int tag = ORVOTagCode(name);
        if (tag < 0 || !IsModelTag(tag)) {
            Report(name);
            return Block::Failed;
        }

        double values[kMaxTagValues] = {};
        int slot = 0;
        for (int row = 0; row < rows; ++row) {
            if (!Next(kHeaderLineLimit))
                return Block::Failed;
            const char *p = line_;
            for (int column = 0; column < columns; ++column) {
                if (!vesk_ScanDouble(p, ",", &values[slot])) {
                    Report(p);
                    return Block::Failed;
                }
                ++slot;
                p = NextValue(p);
            }
        }
        // A "(0,n)" block (the writer's head for a tag with less than one
        // whole row) is read past: setting a tag without values would only
        // leave an empty entry in the file.
        // A tag or key that the handle refuses (tag not taken, no room,
        // memory out) fails the import: a listing applied in part must not
        // read as applied.
        if (rows > 0 && gt_->Methods.SetTag != nullptr &&
            gt_->Methods.SetTag(gt_->Tif, tag, rows * columns, values) == 0)
            return Block::Failed;
        return Block::Done;
    }

    Block KeyBlock()
    {
        if (!Next(kKeyLineLimit))
            return Block::Failed;
        if (StartsWith(line_, "End_Of_K"))
            return Block::End;

        char key_name[kKeyNameSize];
        char type_name[kTypeNameSize];
        int count = 0;
        if (vesk_Sscanf(line_, "%999[^( ] (%19[^,],%d):\n", key_name, type_name, &count) != 3 ||
            count < 1) {
            Report(line_);
            return Block::Failed;
        }
        const char *colon = std::strchr(line_, ':');
        if (colon == nullptr) {
            Report(line_);
            return Block::Failed;
        }
        const char *value_text = colon[1] == '\0' ? colon + 1 : colon + 2;

        const int key = ORVOKeyCode(key_name);
        if (key < 0) {
            Report(key_name);
            return Block::Failed;
        }
        const int type = ORVOTypeCode(type_name);
        if (type < 0) {
            Report(type_name);
            return Block::Failed;
        }

        value_text = SkipBlanks(value_text);
        if (*value_text == '\0') {
            Report(line_);
            return Block::Failed;
        }

        switch (type) {
        case TYPE_SHORT:
            return count == 1 ? SingleShort(key, value_text) : Shorts(key, count, value_text);
        case TYPE_DOUBLE:
            return Doubles(key, count, value_text);
        case TYPE_ASCII:
            return Text(key, count, value_text);
        default:
            return Block::Failed;
        }
    }

    Block SingleShort(int key, const char *value_text)
    {
        const int code = ORVOValueCode(key, value_text);
        if (code < 0) {
            Report(value_text);
            return Block::Failed;
        }
        return ORVOKeySet(gt_, key, TYPE_SHORT, 1, code) ? Block::Done : Block::Failed;
    }

    // Values in rows of three: the first row from the key's line, every
    // further row from a line of its own.  `scan` reads one value at p.
    template <typename ScanValue>
    bool ValueRows(int count, const char *first_row, ScanValue scan)
    {
        const char *p = first_row;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && i % 3 == 0) {
                if (!Next(kKeyLineLimit))
                    return false;
                p = line_;
            }
            if (!scan(i, p))
                return false;
            p = NextValue(p);
        }
        return true;
    }

    Block Shorts(int key, int count, const char *value_text)
    {
        if (count > kMaxKeyShorts) {
            Report(line_);
            return Block::Failed;
        }
        unsigned short values[kMaxKeyShorts] = {};
        const bool read = ValueRows(count, value_text, [&](int i, const char *p) {
            int value = 0;
            if (vesk_Sscanf(p, "%11d", &value) != 1) {
                Report(p);
                return false;
            }
            values[i] = static_cast<unsigned short>(value);
            return true;
        });
        if (!read)
            return Block::Failed;
        // Several SHORT values are refused by ORVOKeySet today; the call
        // stays so that the key is stored once that changes.
        ORVOKeySet(gt_, key, TYPE_SHORT, count, values);
        return Block::Done;
    }

    Block Doubles(int key, int count, const char *value_text)
    {
        if (count > kMaxKeyDoubles) {
            Report(line_);
            return Block::Failed;
        }
        // A value that does not read is reported and stays 0; the import
        // goes on.
        double values[kMaxKeyDoubles] = {};
        const bool read = ValueRows(count, value_text, [&](int i, const char *p) {
            if (!vesk_ScanDouble(p, ",", &values[i]) && vesk_Sscanf(p, "%lg", &values[i]) != 1) {
                values[i] = 0.0;
                Report(p);
            }
            return true;
        });
        if (!read)
            return Block::Failed;
        const int set = count == 1 ? ORVOKeySet(gt_, key, TYPE_DOUBLE, 1, values[0])
                                   : ORVOKeySet(gt_, key, TYPE_DOUBLE, count, values);
        return set ? Block::Done : Block::Failed;
    }

    Block Text(int key, int count, const char *value_text)
    {
        const char *quote = std::strchr(value_text, '"');
        // No line can carry more characters than the buffer holds.
        if (quote == nullptr || count > ORVO_SCAN_BUFFER_SIZE) {
            Report(line_);
            return Block::Failed;
        }
        struct Release {
            void operator()(char *p) const { _ORVOFree(p); }
        };
        std::unique_ptr<char, Release> text(static_cast<char *>(_ORVOcalloc(count + 1)));
        if (text == nullptr)
            return Block::Failed;

        const int wanted = count - 1;
        int stored = 0;
        const char *p = quote + 1;
        while (stored < wanted && *p != '\0') {
            if (p[0] == '\\' && p[1] == 'n') {
                text.get()[stored++] = '\n';
                p += 2;
            } else if (p[0] == '\\' && p[1] == '\\') {
                text.get()[stored++] = '\\';
                p += 2;
            } else {
                text.get()[stored++] = *p++;
            }
        }
        if (stored < wanted || *p != '"') {
            Report(line_);
            return Block::Failed;
        }
        text.get()[wanted] = '\0';
        return ORVOKeySet(gt_, key, TYPE_ASCII, count, text.get()) ? Block::Done : Block::Failed;
    }

    ORVO *gt_;
    ORVOScanCallback scan_;
    void *aux_;
    bool default_scanner_;
    char line_[ORVO_SCAN_BUFFER_SIZE];
};

} // namespace

extern "C" ORVO_API int ORVOImport(ORVO *gt, ORVOScanCallback scan, void *aux)
{
    if (gt == nullptr)
        return 0;
    const bool default_scanner = scan == nullptr;
    if (default_scanner)
        scan = orvo_names::DefaultListingScanner;
    if (aux == nullptr)
        aux = stdin;
    ListingReader reader(gt, scan, aux, default_scanner);
    return reader.Run();
}
