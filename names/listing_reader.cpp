// ORVOImport and ORVOImportChecked: read a text listing back into a handle.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "names/listing_scanner.h"
#include "orvo.h"
#include "port/vesk.h"

namespace orvo::names {
namespace {

// Limits of the reader, in characters without the terminating NUL.  The
// name and type widths are written into the scan formats below.
constexpr std::size_t kHeaderLineLimit = 1023;
constexpr std::size_t kKeyLineLimit = ORVO_SCAN_BUFFER_SIZE - 1;
// Values of one tag or key: as many as a 16-bit count can name, which is
// what the key directory and the model tags can hold.
constexpr int kMaxValues = 65535;
// "%99[^( ]" and "%999[^( ]" / "%19[^,]" need buffers one larger.
constexpr std::size_t kTagNameSize = 100;
constexpr std::size_t kKeyNameSize = 1000;
constexpr std::size_t kTypeNameSize = 20;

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

// The end of the value that starts at p: the next space or the line's end.
const char *ValueEnd(const char *p)
{
    while (*p != '\0' && *p != ' ')
        ++p;
    return p;
}

// After a value: on to the next space (or the line's end), then past the
// spaces and tabs that separate values.
const char *NextValue(const char *p) { return SkipBlanks(ValueEnd(p)); }

// The value at p as the reader steps over it: up to the next space, so
// that a checked import judges all of what the value is taken from.
std::string_view Token(const char *p)
{
    return std::string_view(p, static_cast<std::size_t>(ValueEnd(p) - p));
}

// True when the whole token is one number in the C locale (an optional
// "+" is allowed, as the C runtime allows it).
bool IsWholeDouble(std::string_view token)
{
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return !token.empty() && ec == std::errc() && end == token.data() + token.size();
}

// The whole token as an integer in [min, max].
bool WholeInteger(std::string_view token, long min, long max, long &value)
{
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return !token.empty() && ec == std::errc() && end == token.data() + token.size() &&
           value >= min && value <= max;
}

bool IsWholeInteger(std::string_view token, long min, long max)
{
    long value = 0;
    return WholeInteger(token, min, max, value);
}

// Without its trailing blanks, line is exactly text.
bool LineIs(const char *line, std::string_view text)
{
    std::string_view rest(line);
    while (!rest.empty() && IsBlank(rest.back()))
        rest.remove_suffix(1);
    return rest == text;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// After `label`, one value that `whole` takes and nothing else but blanks.
template <typename Whole>
bool OneValueAfter(const char *line, const char *label, Whole whole)
{
    const char *p = SkipBlanks(line + std::strlen(label));
    return whole(Token(p)) && *SkipBlanks(ValueEnd(p)) == '\0';
}

// "N.M" with one digit before the point, as the writer puts it.
bool IsRevision(std::string_view token)
{
    return token.size() >= 3 && token[0] >= '0' && token[0] <= '9' && token[1] == '.' &&
           token[2] != '+' && IsWholeInteger(token.substr(2), 0, 32767);
}

// The end of a head "NAME (FIRST,COUNT):" whose COUNT (and FIRST, for a
// tag) is a whole number in parentheses closed by "):"; null when the
// head is not that.  What follows the colon is the key's value.
const char *HeadEnd(const char *line, bool first_is_number)
{
    const char *open = std::strchr(line, '(');
    const char *comma = open != nullptr ? std::strchr(open, ',') : nullptr;
    const char *close = comma != nullptr ? std::strchr(comma, ')') : nullptr;
    if (close == nullptr || close[1] != ':')
        return nullptr;
    const auto between = [](const char *from, const char *to) {
        return TrimBlanks(std::string_view(from, static_cast<std::size_t>(to - from)));
    };
    if (first_is_number && !IsWholeInteger(between(open + 1, comma), 0, kMaxValues))
        return nullptr;
    if (!IsWholeInteger(between(comma + 1, close), 0, 2147483647L))
        return nullptr;
    return close + 2;
}

bool IsModelTag(int tag)
{
    return tag == ModelPixelScaleTag || tag == ModelTiepointTag || tag == ModelTransformationTag;
}

// Where the reader's reports go: ORVOImport writes each bad line to the
// standard error stream; ORVOImportChecked hands every problem, with a
// message, to its caller and treats it as a failure.
class Reports {
public:
    Reports(ORVOImportReportCallback callback, void *aux, bool checked)
        : callback_(callback), aux_(aux), checked_(checked)
    {}

    bool Checked() const { return checked_; }

    // A problem that fails the import.  ORVOImport reports only the
    // problems it always reported (quiet ones fail without a report).
    void Error(const char *message, const char *text, bool quiet = false)
    {
        if (callback_ != nullptr)
            callback_(0, message, text, aux_);
        else if (checked_)
            orvo::port::vesk_Fprintf(stderr, "Parsing Error at '%s': %s\n", text, message);
        else if (!quiet)
            orvo::port::vesk_Fprintf(stderr, "Parsing Error at '%s'\n", text);
    }

    void Warning(const char *message, const char *text)
    {
        if (callback_ != nullptr)
            callback_(1, message, text, aux_);
        else
            orvo::port::vesk_Fprintf(stderr, "Parsing Warning at '%s': %s\n", text, message);
    }

private:
    ORVOImportReportCallback callback_;
    void *aux_;
    bool checked_;
};

enum class Block { End, Done, Failed };

class ListingReader {
public:
    ListingReader(ORVO *gt, ORVOScanCallback scan, void *aux, bool default_scanner,
                  Reports &reports)
        : gt_(gt), scan_(scan), aux_(aux), default_scanner_(default_scanner), reports_(reports)
    {}

    int Run()
    {
        if (!Header("Geotiff_", "Geotiff_Information:",
                    "not a key listing: the first line is not Geotiff_Information:"))
            return 0;

        short version = 0;
        if (!Next(kHeaderLineLimit, "the listing ends in its header"))
            return 0;
        if (orvo::port::vesk_Sscanf(line_, "Version: %hd", &version) != 1 ||
            (reports_.Checked() && !OneValueAfter(line_, "Version:", [](std::string_view t) {
                 return IsWholeInteger(t, -32768, 32767);
             }))) {
            QuietError("the line is not \"Version: N\"", line_);
            return 0;
        }
        gt_->Version = static_cast<unsigned short>(version);

        short revision = 0;
        short minor = 0;
        if (!Next(kHeaderLineLimit, "the listing ends in its header"))
            return 0;
        if (orvo::port::vesk_Sscanf(line_, "Key_Revision: %1hd.%hd", &revision, &minor) != 2 ||
            (reports_.Checked() && !OneValueAfter(line_, "Key_Revision:", IsRevision))) {
            QuietError("the line is not \"Key_Revision: N.N\"", line_);
            return 0;
        }
        gt_->KeyRevision = static_cast<unsigned short>(revision);
        gt_->MinorRevision = static_cast<unsigned short>(minor);

        if (!Header("Tagged_I", "Tagged_Information:", "the line is not \"Tagged_Information:\""))
            return 0;
        for (Block result; (result = TagBlock()) != Block::End;) {
            if (result == Block::Failed)
                return 0;
        }

        if (!Header("Keyed_In", "Keyed_Information:", "the line is not \"Keyed_Information:\""))
            return 0;
        for (Block result; (result = KeyBlock()) != Block::End;) {
            if (result == Block::Failed)
                return 0;
        }
        return reports_.Checked() ? Trailer() : 1;
    }

private:
    // A failure that ORVOImport has never reported.
    void QuietError(const char *message, const char *text) { reports_.Error(message, text, true); }

    // Reads the next line into line_.  False at the end of the input (a
    // negative result or an empty buffer: a stale line is never parsed
    // again) and, with a report, for a line longer than `limit`.  `at_end`
    // names what the end of the input cuts short.
    bool Next(std::size_t limit, const char *at_end)
    {
        line_[0] = '\0';
        line_[sizeof line_ - 1] = '\0';
        const int result = scan_(line_, aux_);
        // A callback that wrote the whole buffer without a terminator ran
        // past what a line may hold.
        const bool unterminated = line_[sizeof line_ - 1] != '\0';
        line_[sizeof line_ - 1] = '\0';
        if (result < 0 || line_[0] == '\0') {
            line_[0] = '\0';
            QuietError(at_end, "");
            return false;
        }
        if (unterminated || (default_scanner_ && result == kScanLineTooLong) ||
            std::strlen(line_) > limit) {
            reports_.Error("the line is too long", line_);
            return false;
        }
        return true;
    }

    // A section line, recognised by its first eight characters; a checked
    // listing must give it whole.
    bool Header(const char *prefix, std::string_view whole, const char *message)
    {
        if (!Next(kHeaderLineLimit, "the listing ends in its header"))
            return false;
        if (!StartsWith(line_, prefix) || (reports_.Checked() && !LineIs(line_, whole))) {
            QuietError(message, line_);
            return false;
        }
        return true;
    }

    // What a checked listing may hold after its keys: the end marker, and
    // then nothing.
    int Trailer()
    {
        line_[0] = '\0';
        if (scan_(line_, aux_) < 0 || line_[0] == '\0')
            return 1;
        line_[sizeof line_ - 1] = '\0';
        if (!StartsWith(line_, "End_Of_G") || !LineIs(line_, "End_Of_Geotiff.")) {
            QuietError("text after the end of the keys", line_);
            return 0;
        }
        line_[0] = '\0';
        if (scan_(line_, aux_) < 0 || line_[0] == '\0')
            return 1;
        line_[sizeof line_ - 1] = '\0';
        QuietError("text after the end of the listing", line_);
        return 0;
    }

    // The line that ends a section: in a checked listing, given whole.
    Block SectionEnd(std::string_view whole)
    {
        if (reports_.Checked() && !LineIs(line_, whole)) {
            const std::string message = "the line is not \"" + std::string(whole) + "\"";
            QuietError(message.c_str(), line_);
            return Block::Failed;
        }
        return Block::End;
    }

    // True when the rest of a line, from p, is blank (false for null).
    static bool Ends(const char *p) { return p != nullptr && *SkipBlanks(p) == '\0'; }

    // In a checked listing, each tag and key is listed once: a second
    // listing would replace the first without a word.
    bool FirstTime(std::set<int> &seen, int id, const char *message)
    {
        if (!reports_.Checked() || seen.insert(id).second)
            return true;
        QuietError(message, line_);
        return false;
    }

    // In a checked listing, nothing but blanks may follow a row's values.
    bool RowEnds(const char *p)
    {
        if (!reports_.Checked() || *SkipBlanks(p) == '\0')
            return true;
        QuietError("more values than the row holds", SkipBlanks(p));
        return false;
    }

    Block TagBlock()
    {
        if (!Next(kHeaderLineLimit, "the listing ends before End_Of_Tags."))
            return Block::Failed;
        if (StartsWith(line_, "End_Of_T"))
            return SectionEnd("End_Of_Tags.");

        char name[kTagNameSize];
        int rows = 0;
        int columns = 0;
        if (orvo::port::vesk_Sscanf(line_, "%99[^( ] (%d,%d):\n", name, &rows, &columns) != 3 ||
            rows < 0 || columns < 1 || columns > kMaxValues || rows > kMaxValues / columns ||
            (reports_.Checked() && !Ends(HeadEnd(line_, true)))) {
            reports_.Error("the line is not a tag head \"NAME (ROWS,COLUMNS):\"", line_);
            return Block::Failed;
        }
        // Only the model tags are listed; any other tag number would reach
        // the file with values of the wrong type.
        const int tag = ORVOTagCode(name);
        if (tag < 0 || !IsModelTag(tag)) {
            reports_.Error("not the name of a model tag", name);
            return Block::Failed;
        }
        if (!FirstTime(seen_tags_, tag, "the tag is listed more than once"))
            return Block::Failed;

        std::vector<double> values(static_cast<std::size_t>(rows) * columns);
        std::size_t slot = 0;
        for (int row = 0; row < rows; ++row) {
            if (!Next(kHeaderLineLimit, "the listing ends inside a tag's values"))
                return Block::Failed;
            const char *p = line_;
            for (int column = 0; column < columns; ++column) {
                if (!orvo::port::vesk_ScanDouble(p, ",", &values[slot]) ||
                    (reports_.Checked() && !IsWholeDouble(Token(p)))) {
                    reports_.Error("not a number", p);
                    return Block::Failed;
                }
                ++slot;
                p = NextValue(p);
            }
            if (!RowEnds(p))
                return Block::Failed;
        }
        // A "(0,n)" block (the writer's head for a tag with less than one
        // whole row) is read past: setting a tag without values would only
        // leave an empty entry in the file.
        // A tag or key that the handle refuses (tag not taken, no room,
        // memory out) fails the import: a listing applied in part must not
        // read as applied.
        if (rows > 0 && gt_->Methods.SetTag != nullptr &&
            gt_->Methods.SetTag(gt_->Tif, tag, rows * columns, values.data()) == 0) {
            if (reports_.Checked())
                QuietError("the tag could not be set", name);
            return Block::Failed;
        }
        return Block::Done;
    }

    Block KeyBlock()
    {
        if (!Next(kKeyLineLimit, "the listing ends before End_Of_Keys."))
            return Block::Failed;
        if (StartsWith(line_, "End_Of_K"))
            return SectionEnd("End_Of_Keys.");

        char key_name[kKeyNameSize];
        char type_name[kTypeNameSize];
        int count = 0;
        if (orvo::port::vesk_Sscanf(line_, "%999[^( ] (%19[^,],%d):\n", key_name, type_name,
                                    &count) != 3 ||
            count < 1 || (reports_.Checked() && HeadEnd(line_, false) == nullptr)) {
            reports_.Error("the line is not a key \"NAME (TYPE,COUNT): VALUE\"", line_);
            return Block::Failed;
        }
        const char *colon = std::strchr(line_, ':');
        if (colon == nullptr) {
            reports_.Error("the key has no colon before its value", line_);
            return Block::Failed;
        }
        const char *value_text = colon[1] == '\0' ? colon + 1 : colon + 2;

        const int key = ORVOKeyCodeWithAliases(key_name);
        if (key < 0) {
            reports_.Error("not the name of a key", key_name);
            return Block::Failed;
        }
        if (!FirstTime(seen_keys_, key, "the key is listed more than once"))
            return Block::Failed;
        const int type = ORVOTypeCode(type_name);
        if (type < 0) {
            reports_.Error("not the name of a value type", type_name);
            return Block::Failed;
        }

        value_text = SkipBlanks(value_text);
        if (*value_text == '\0') {
            reports_.Error("the key has no value", line_);
            return Block::Failed;
        }

        switch (type) {
        case TYPE_SHORT:
            return count == 1 ? SingleShort(key, value_text) : Shorts(key, count, value_text);
        case TYPE_DOUBLE: return Doubles(key, count, value_text);
        case TYPE_ASCII: return Text(key, count, value_text);
        default:
            QuietError("keys hold only Short, Double and Ascii values", type_name);
            return Block::Failed;
        }
    }

    // The result of setting a key: a refusal (no room, memory out) fails
    // the import, and a checked listing says why.
    Block Stored(int set_result)
    {
        if (set_result == 0) {
            if (reports_.Checked())
                QuietError("the key could not be set (no room for it in the directory)", line_);
            return Block::Failed;
        }
        return Block::Done;
    }

    Block SingleShort(int key, const char *value_text)
    {
        // A value's name, or its plain number.
        int code = ORVOValueCode(key, value_text);
        long number = 0;
        if (code < 0 && WholeInteger(value_text, 0, 65535, number))
            code = static_cast<int>(number);
        if (code < 0) {
            reports_.Error("not the name or number of a value of this key", value_text);
            return Block::Failed;
        }
        return Stored(ORVOKeySet(gt_, key, TYPE_SHORT, 1, code));
    }

    // Values in rows of three: the first row from the key's line, every
    // further row from a line of its own.  `scan` reads one value at p.
    template <typename ScanValue>
    bool ValueRows(int count, const char *first_row, ScanValue scan)
    {
        const char *p = first_row;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && i % 3 == 0) {
                if (!RowEnds(p) || !Next(kKeyLineLimit, "the listing ends inside a key's values"))
                    return false;
                p = line_;
            }
            if (!scan(i, p))
                return false;
            p = NextValue(p);
        }
        return RowEnds(p);
    }

    Block Shorts(int key, int count, const char *value_text)
    {
        if (count > kMaxValues) {
            reports_.Error("more values than a key can hold", line_);
            return Block::Failed;
        }
        std::vector<unsigned short> values(static_cast<std::size_t>(count));
        const bool read = ValueRows(count, value_text, [&](int i, const char *p) {
            int value = 0;
            if (orvo::port::vesk_Sscanf(p, "%11d", &value) != 1 ||
                (reports_.Checked() && !IsWholeInteger(Token(p), -32768, 65535))) {
                reports_.Error("not a SHORT value", p);
                return false;
            }
            values[i] = static_cast<unsigned short>(value);
            return true;
        });
        if (!read)
            return Block::Failed;
        return Stored(ORVOKeySetShorts(gt_, key, count, values.data()));
    }

    Block Doubles(int key, int count, const char *value_text)
    {
        if (count > kMaxValues) {
            reports_.Error("more values than a key can hold", line_);
            return Block::Failed;
        }
        // ORVOImport reports a value that does not read, leaves it 0 and
        // goes on; a checked listing fails there.
        std::vector<double> values(static_cast<std::size_t>(count));
        const bool read = ValueRows(count, value_text, [&](int i, const char *p) {
            const bool number = orvo::port::vesk_ScanDouble(p, ",", &values[i]) ||
                                orvo::port::vesk_Sscanf(p, "%lg", &values[i]) == 1;
            if (number && (!reports_.Checked() || IsWholeDouble(Token(p))))
                return true;
            values[i] = 0.0;
            reports_.Error("not a number", p);
            return !reports_.Checked();
        });
        if (!read)
            return Block::Failed;
        if (count == 1)
            return Stored(ORVOKeySet(gt_, key, TYPE_DOUBLE, 1, values[0]));
        return Stored(ORVOKeySet(gt_, key, TYPE_DOUBLE, count, values.data()));
    }

    // The text runs from the first double quote to the last one on the
    // line (quotes inside it are written as they are).  A count that does
    // not match the text's length is taken for a mistake in the count.
    Block Text(int key, int count, const char *value_text)
    {
        const char *open = std::strchr(value_text, '"');
        const char *close = open != nullptr ? std::strrchr(open + 1, '"') : nullptr;
        if (close == nullptr) {
            reports_.Error("the text is not between double quotes", line_);
            return Block::Failed;
        }
        if (!RowEnds(close + 1))
            return Block::Failed;

        std::string text;
        for (const char *p = open + 1; p < close;) {
            if (p[0] == '\\' && p[1] == 'n' && p + 1 < close) {
                text += '\n';
                p += 2;
            } else if (p[0] == '\\' && p[1] == '\\' && p + 1 < close) {
                text += '\\';
                p += 2;
            } else {
                text += *p++;
            }
        }
        if (text.size() + 1 != static_cast<std::size_t>(count)) {
            char message[160];
            orvo::port::vesk_Sprintf(
                message, sizeof message,
                "the count says %d characters with the terminator, the text has %d; "
                "read as the text is",
                count, static_cast<int>(text.size() + 1));
            reports_.Warning(message, line_);
        }
        return Stored(ORVOKeySet(gt_, key, TYPE_ASCII, 0, text.c_str()));
    }

    ORVO *gt_;
    ORVOScanCallback scan_;
    void *aux_;
    bool default_scanner_;
    Reports &reports_;
    std::set<int> seen_tags_;
    std::set<int> seen_keys_;
    char line_[ORVO_SCAN_BUFFER_SIZE];
};

int Import(ORVO *gt, ORVOScanCallback scan, void *aux, Reports &reports)
{
    if (gt == nullptr)
        return 0;
    const bool default_scanner = scan == nullptr;
    if (default_scanner)
        scan = orvo::names::DefaultListingScanner;
    if (aux == nullptr)
        aux = stdin;
    // Nothing may unwind into a C caller: running out of memory (or a
    // host callback that throws) ends the import as a failure.
    try {
        ListingReader reader(gt, scan, aux, default_scanner, reports);
        return reader.Run();
    } catch (...) {
        return 0;
    }
}

} // namespace
} // namespace orvo::names

using namespace orvo::names;

extern "C" {

ORVO_API int ORVOImport(ORVO *gt, ORVOScanCallback scan, void *aux)
{
    Reports reports(nullptr, nullptr, false);
    return Import(gt, scan, aux, reports);
}

ORVO_API int ORVOImportChecked(ORVO *gt, ORVOScanCallback scan, void *aux,
                               ORVOImportReportCallback report, void *report_aux)
{
    Reports reports(report, report_aux, true);
    return Import(gt, scan, aux, reports);
}

} // extern "C"
