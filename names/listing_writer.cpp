// ORVOPrint: the text listing of a handle's model tags and keys.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "orvo.h"
#include "port/vesk.h"

namespace orvo::names {
namespace {

// Room for any one formatted item of the listing.
constexpr std::size_t kLineBufferSize = 1024;
// Escaped text is handed over in pieces of this buffer once it holds
// kTextFlushAt characters (an escape adds two at a time).
constexpr std::size_t kTextBufferSize = 40;
constexpr std::size_t kTextFlushAt = 37;

// Writes each piece verbatim: key texts may hold "%" and must never be
// taken as a format.
int DefaultListingPrinter(const char *text, void *aux)
{
    orvo::port::vesk_Fputs(text, static_cast<FILE *>(aux));
    return 0;
}

class ListingWriter {
public:
    ListingWriter(ORVOPrintCallback print, void *aux) : print_(print), aux_(aux) {}

    void Put(const char *text) const { print_(text, aux_); }

    // One item on a line of its own after `indent`.
    void Line(const char *indent, const char *item) const
    {
        char line[kLineBufferSize];
        orvo::port::vesk_Sprintf(line, sizeof line, "%s%s\n", indent, item);
        Put(line);
    }

    void Header(const ORVO *gt) const
    {
        char item[kLineBufferSize];
        Put("Geotiff_Information:\n");
        Put("   ");
        orvo::port::vesk_Sprintf(item, sizeof item, "Version: %hd",
                                 static_cast<short>(gt->Version));
        Put(item);
        Put("\n");
        Put("   ");
        orvo::port::vesk_Sprintf(item, sizeof item, "Key_Revision: %1hd.%hd",
                                 static_cast<short>(gt->KeyRevision),
                                 static_cast<short>(gt->MinorRevision));
        Put(item);
        Put("\n");
    }

    void TagBlock(ORVO *gt, int tag, int columns) const
    {
        if (gt->Methods.GetTag == nullptr)
            return;
        int count = 0;
        void *values = nullptr;
        if (!gt->Methods.GetTag(gt->Tif, tag, &count, &values))
            return;
        // Values beyond the last whole row are not listed; a tag with less
        // than one whole row still gets its head, as "(0,n)".
        const int rows = count > 0 && values != nullptr ? count / columns : 0;
        char item[kLineBufferSize];
        orvo::port::vesk_Sprintf(item, sizeof item, "      %s (%d,%d):\n", ORVOTagName(tag), rows,
                                 columns);
        Put(item);
        const auto *doubles = static_cast<const double *>(values);
        for (int row = 0; row < rows; ++row) {
            Put("         ");
            for (int column = 0; column < columns; ++column)
                Double(doubles[row * columns + column]);
            Put("\n");
        }
        _ORVOFree(values);
    }

    void KeyBlock(const GeoKeyRecord &key) const
    {
        char item[kLineBufferSize];
        // The key name may live in the shared name buffer, which the type
        // name lookup can overwrite: hand it over first.
        Put("      ");
        Put(ORVOKeyName(key.KeyId));
        orvo::port::vesk_Sprintf(item, sizeof item, " (%s,%d): ", ORVOTypeName(key.Type),
                                 key.Count);
        Put(item);

        switch (key.Type) {
        case TYPE_SHORT:
            if (key.Count == 1) {
                const auto value =
                    static_cast<unsigned short>(reinterpret_cast<std::uintptr_t>(key.Data));
                Put(ORVOValueName(key.KeyId, value));
                Put("\n");
            } else {
                ShortRows(static_cast<const unsigned short *>(key.Data), key.Count);
            }
            break;
        case TYPE_DOUBLE: DoubleRows(static_cast<const double *>(key.Data), key.Count); break;
        case TYPE_ASCII: Text(static_cast<const char *>(key.Data), key.Count); break;
        default:
            orvo::port::vesk_Sprintf(item, sizeof item, "Unknown Type (%d)\n", key.Type);
            Put(item);
            break;
        }
    }

private:
    // "%-25.16le" in digits (to_chars rounds exactly, as printf does),
    // without a formatting call for every value of a listing, and always
    // with '.', which the listing reader expects, where printf would write
    // the locale's decimal point.
    void Double(double value) const
    {
        char item[64];
        if (!std::isfinite(value)) {
            orvo::port::vesk_Sprintf(item, sizeof item, "%-25.16le", value);
        } else {
            const std::to_chars_result end = std::to_chars(item, item + sizeof item - 1, value,
                                                           std::chars_format::scientific, 16);
            char *p = end.ptr;
            while (p < item + 25)
                *p++ = ' ';
            *p = '\0';
        }
        Put(item);
    }

    // Values in rows of three; the first row continues the key's head
    // line.  A key without values still ends its line, so the next key
    // starts on a line of its own.
    template <typename Value, typename PutValue>
    void Rows(const Value *values, int count, PutValue put_value) const
    {
        if (values == nullptr || count < 1) {
            Put("\n");
            return;
        }
        for (int i = 0; i < count; ++i) {
            put_value(values[i]);
            if (i % 3 == 2 || i == count - 1)
                Put("\n");
        }
    }

    void ShortRows(const unsigned short *values, int count) const
    {
        Rows(values, count, [this](unsigned short value) {
            char item[32];
            orvo::port::vesk_Sprintf(item, sizeof item, "%-11hd", static_cast<short>(value));
            Put(item);
        });
    }

    void DoubleRows(const double *values, int count) const
    {
        Rows(values, count, [this](double value) { Double(value); });
    }

    // The first count - 1 characters between double quotes, with newline
    // and backslash escaped; the text stops early at a NUL.
    void Text(const char *text, int count) const
    {
        Put("\"");
        char piece[kTextBufferSize];
        std::size_t used = 0;
        for (int i = 0; text != nullptr && i < count - 1 && text[i] != '\0'; ++i) {
            const char c = text[i];
            if (c == '\n') {
                piece[used++] = '\\';
                piece[used++] = 'n';
            } else if (c == '\\') {
                piece[used++] = '\\';
                piece[used++] = '\\';
            } else {
                piece[used++] = c;
            }
            if (used >= kTextFlushAt) {
                piece[used] = '\0';
                Put(piece);
                used = 0;
            }
        }
        piece[used] = '\0';
        Put(piece);
        Put("\"\n");
    }

    ORVOPrintCallback print_;
    void *aux_;
};

} // namespace
} // namespace orvo::names

using namespace orvo::names;

extern "C" ORVO_API void ORVOPrint(ORVO *gt, ORVOPrintCallback print, void *aux)
{
    if (gt == nullptr)
        return;
    if (print == nullptr)
        print = DefaultListingPrinter;
    if (aux == nullptr)
        aux = stdout;
    const ListingWriter out(print, aux);

    out.Header(gt);
    out.Line("   ", "Tagged_Information:");
    out.TagBlock(gt, ModelTiepointTag, 3);
    out.TagBlock(gt, ModelPixelScaleTag, 3);
    out.TagBlock(gt, ModelTransformationTag, 4);
    out.Line("      ", "End_Of_Tags.");
    out.Line("   ", "Keyed_Information:");
    for (int i = 1; gt->Keys != nullptr && i <= gt->NumKeys; ++i)
        out.KeyBlock(gt->Keys[i]);
    out.Line("      ", "End_Of_Keys.");
    out.Line("   ", "End_Of_Geotiff.");
}
