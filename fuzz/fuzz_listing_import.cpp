// Arbitrary text through ORVOImport, by the scan callback or by the
// default stream reader (first input byte, bit 0).  What an import
// accepted is then listed with ORVOPrint, and that listing must import
// into a fresh handle with the same keys and tags.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sanitizer/common_interface_defs.h>

#include "fuzz_support.h"
#include "orvo.h"

using orvo_fuzz::LineSource;
using orvo_fuzz::TagStore;

namespace {

// Ends the run through std::abort, so a failed check stops at the input that caused it. The number
// is whatever the caller finds useful: a key id, a tag, a key count or 0.
[[noreturn]] void Fail(const char *what, int key)
{
    char message[256];
    std::snprintf(message, sizeof message, "fuzz_listing_import: %s (%d)", what, key);
    // fuzz/run closes stderr; the sanitizer's report stream stays open.
    __sanitizer_report_error_summary(message);
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// Returns what ORVOImport returns, or 0 when no stream can be opened over the text, which the
// caller then treats like a refused import.
int ImportText(ORVO *gt, const std::string &text, bool by_stream)
{
    if (!by_stream) {
        LineSource source(text);
        return ORVOImport(gt, LineSource::Scan, &source);
    }
    // The cast drops const only to fit the signature of fmemopen; mode "r" never writes to the
    // buffer. The stream reads straight from text, so it must be closed before text goes away.
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (fp == nullptr)
        return 0;
    const int result = ORVOImport(gt, nullptr, fp);
    std::fclose(fp);
    return result;
}

// NaN compares unequal even to itself, so a plain == would report a NaN that came back intact as a
// change.
bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::vector<double> Values(const TagStore::Tag &tag)
{
    // Whole doubles only; the bytes are copied out because a byte vector promises no typed access
    // as double.
    std::vector<double> v(tag.bytes.size() / sizeof(double));
    if (!v.empty())
        std::memcpy(v.data(), tag.bytes.data(), v.size() * sizeof(double));
    return v;
}

// A listing the reader cannot take back by its own limits: keys without
// values (whose head line the writer does not end) and lines longer than
// the reader's buffer.
bool Readable(ORVO *gt, const std::string &listing)
{
    // Key records are numbered from 1 to NumKeys; slot 0 is not a key.
    for (int i = 1; i <= gt->NumKeys; ++i)
        if (gt->Keys[i].Count < 1)
            return false;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        if (end - start >= ORVO_SCAN_BUFFER_SIZE - 1)
            return false;
        start = end + 1;
    }
    return true;
}

// Keys are looked up by id, so the two handles may hold them in a different order. Readable has
// already ruled out keys without values in the first handle.
void CompareKeys(ORVO *a, ORVO *b)
{
    if (a->NumKeys != b->NumKeys)
        Fail("listing read back with another number of keys", b->NumKeys);
    for (int i = 1; i <= a->NumKeys; ++i) {
        const int key = a->Keys[i].KeyId;
        int sa = 0, ta = 0, sb = 0, tb = 0;
        const int ca = ORVOKeyInfo(a, key, &sa, &ta);
        const int cb = ORVOKeyInfo(b, key, &sb, &tb);
        if (ca != cb || ta != tb)
            Fail("key read back with another count or type", key);
        // Equal count and type were checked just above, so a buffer sized from the first handle
        // also fits the values of the second.
        std::vector<unsigned char> va(static_cast<size_t>(ca) * sa), vb(va.size());
        ORVOKeyGet(a, key, va.data(), 0, 0);
        ORVOKeyGet(b, key, vb.data(), 0, 0);
        // Doubles are compared by value so that NaN matches NaN; other types must agree byte for
        // byte.
        if (ta == TYPE_DOUBLE) {
            for (int k = 0; k < ca; ++k) {
                double x, y;
                std::memcpy(&x, va.data() + 8 * k, 8);
                std::memcpy(&y, vb.data() + 8 * k, 8);
                if (!SameDouble(x, y))
                    Fail("double key read back with another value", key);
            }
        } else if (va != vb) {
            Fail("key read back with another value", key);
        }
    }
}

void CompareTags(const TagStore &a, const TagStore &b)
{
    for (const auto &[tag, value] : a.tags()) {
        // The writer lists the three model tags, by whole rows only.
        if (tag != ModelTiepointTag && tag != ModelPixelScaleTag && tag != ModelTransformationTag)
            continue;
        // The transformation is listed in rows of 4 numbers, tie points and pixel scale in rows of
        // 3. With fewer numbers than one row nothing is listed, so there is nothing to look for in
        // the second store.
        const int columns = tag == ModelTransformationTag ? 4 : 3;
        if (value.count < columns)
            continue;
        auto it = b.tags().find(tag);
        if (it == b.tags().end())
            Fail("tag lost by listing and reading back", tag);
        const std::vector<double> x = Values(value), y = Values(it->second);
        // Integer division drops an incomplete last row: 7 tie point numbers give 7 / 3 * 3 = 6,
        // and the tag read back must hold exactly those 6.
        const size_t whole = x.size() / columns * columns;
        if (y.size() != whole)
            Fail("tag read back with another count", tag);
        for (size_t k = 0; k < whole; ++k)
            if (!SameDouble(x[k], y[k]))
                Fail("tag read back with another value", tag);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool by_stream = (data[0] & 1) != 0;
    // The first byte chose the reader, so the text starts at the second; a one-byte input gives an
    // empty text.
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    TagStore tags;
    ORVO *gt = ORVONewX(nullptr, 0);
    if (gt == nullptr)
        return 0;
    // The handle keeps the address of the store as its Tif pointer, so the store has to be
    // installed before the import and must outlive its use through the handle.
    tags.Install(gt);
    const int result = ImportText(gt, text, by_stream);

    std::string listing;
    // Printed even after a failed import, so that the writer also runs over whatever a partial
    // import left behind. Only a fully accepted import goes on to the comparison.
    ORVOPrint(gt, orvo_fuzz::AppendText, &listing);
    if (result == 1 && Readable(gt, listing)) {
        TagStore tags2;
        ORVO *again = ORVONewX(nullptr, 0);
        if (again == nullptr)
            Fail("out of memory", 0);
        tags2.Install(again);
        // The same reader is used for both passes, so each run tests one reader against the
        // writer.
        if (ImportText(again, listing, by_stream) != 1)
            Fail("a listing written by ORVOPrint does not read back", 0);
        CompareKeys(gt, again);
        CompareTags(tags, tags2);
        ORVOFree(again);
    }
    ORVOFree(gt);
    return 0;
}
