// Raw GeoKeyDirectory / GeoDoubleParams / GeoAsciiParams contents loaded
// through a handle's own TIFF methods, every key read, a sequence of key
// changes taken from the input, then the directory written and loaded
// again: the second handle must hold the same keys as the first.  The same
// values given to ORVONewFromTagValues must load the same keys.
//
// Input layout (little-endian):
//   u8  which tags exist (bit 0 directory, bit 1 doubles, bit 2 text)
//   u16 number of directory values, u16 number of doubles, u16 text bytes
//   the directory values, the doubles, the text
//   then operations until the input ends, each:
//     u16 key id, u8 op, then by op % 6:
//       0 delete; 1 SHORT (u8 count 0..2, u16 value); 2 DOUBLE (u8 count,
//       count doubles); 3 ASCII (u8 length, that many bytes); 4 another
//       type (u8 type, u8 count); 5 partial read (u16 index, u16 count)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sanitizer/common_interface_defs.h>

#include "fuzz_support.h"
#include "keydir/keydir_internal.h"
#include "orvo.h"

using orvo_fuzz::ByteReader;
using orvo_fuzz::TagStore;

namespace {

// ORVONewX loads through the libtiff callbacks; the internal loader takes
// the store's method table instead.
ORVO *LoadFrom(TagStore &store)
{
    return orvo::keydir::NewHandle(store.tif(), 1, TagStore::methods());
}

[[noreturn]] void Fail(const char *what, int key)
{
    char message[256];
    std::snprintf(message, sizeof message, "fuzz_key_directory: %s (key %d)", what, key);
    // fuzz/run closes stderr; the sanitizer's report stream stays open.
    __sanitizer_report_error_summary(message);
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// Every value of a key as bytes; text up to its first NUL (what a caller
// reading the text sees), empty for an absent key or one without values.
std::string KeyBytes(ORVO *gt, int key, int *type_out)
{
    int size = 0, type = 0;
    const int count = ORVOKeyInfo(gt, key, &size, &type);
    *type_out = type;
    if (count <= 0)
        return {};
    if (size <= 0 || size > 8)
        Fail("key with an impossible value size", key);
    std::vector<unsigned char> dest(static_cast<size_t>(count) * size + 1, 0xa5);
    const int got = ORVOKeyGet(gt, key, dest.data(), 0, 0);
    if (got != count)
        Fail("full read copied another count than ORVOKeyInfo reports", key);
    if (type == TYPE_ASCII) {
        if (dest[static_cast<size_t>(count) - 1] != 0)
            Fail("text read without its terminator", key);
        return std::string(reinterpret_cast<const char *>(dest.data()));
    }
    return std::string(reinterpret_cast<const char *>(dest.data()),
                       static_cast<size_t>(count) * size);
}

// Key ids held by a handle, from its records.
std::vector<int> KeyIds(ORVO *gt)
{
    std::vector<int> ids;
    for (int i = 1; i <= gt->NumKeys; ++i)
        ids.push_back(gt->Keys[i].KeyId);
    return ids;
}

void ReadEveryKey(ORVO *gt)
{
    int versions[3];
    int keycount = 0;
    ORVODirectoryInfo(gt, versions, &keycount);
    if (keycount != gt->NumKeys)
        Fail("ORVODirectoryInfo disagrees with NumKeys", keycount);
    for (int key : KeyIds(gt)) {
        int type;
        KeyBytes(gt, key, &type);
    }
}

void PartialRead(ORVO *gt, int key, int index, int count)
{
    int size = 0;
    const int held = ORVOKeyInfo(gt, key, &size, nullptr);
    // The destination holds exactly what the call may copy.
    int want = count == 0 ? held - index : count;
    if (want > held - index)
        want = held - index;
    if (want <= 0 || index < 0) {
        unsigned char dummy[8];
        if (ORVOKeyGet(gt, key, dummy, index, count) != 0)
            Fail("read outside the key's values copied something", key);
        return;
    }
    std::vector<unsigned char> dest(static_cast<size_t>(want) * (size > 0 ? size : 1));
    if (ORVOKeyGet(gt, key, dest.data(), index, count) != want)
        Fail("partial read copied another count", key);
}

void ApplyOperations(ORVO *gt, ByteReader &in)
{
    while (!in.empty()) {
        const int key = in.u16();
        const int op = in.u8() % 6;
        switch (op) {
        case 0: ORVOKeySet(gt, key, TYPE_SHORT, -1); break;
        case 1: {
            const int count = in.u8() % 3;
            ORVOKeySet(gt, key, TYPE_SHORT, count, static_cast<int>(in.u16()));
            break;
        }
        case 2: {
            const int count = in.u8();
            std::vector<double> values;
            for (int i = 0; i < count && !in.empty(); ++i)
                values.push_back(in.f64());
            if (count <= 1)
                ORVOKeySet(gt, key, TYPE_DOUBLE, count, values.empty() ? 0.0 : values[0]);
            else {
                values.resize(static_cast<size_t>(count), 0.0);
                ORVOKeySet(gt, key, TYPE_DOUBLE, count, values.data());
            }
            break;
        }
        case 3: {
            const std::string text = in.bytes(in.u8());
            const std::string cstr(text.c_str());
            ORVOKeySet(gt, key, TYPE_ASCII, static_cast<int>(in.u8() % 4), cstr.c_str());
            break;
        }
        case 4: {
            // Types the directory refuses; the value argument is never read
            // for them, but one is passed as a pointer so that nothing
            // undefined happens if it were.
            // Kept inside TagType's value range (0..15): a C++ enum
            // parameter may not hold other values.
            const int type = in.u8() % 16;
            const int count = in.u8();
            static double zeros[256];
            if (type == TYPE_SHORT || type == TYPE_DOUBLE || type == TYPE_ASCII)
                break;
            if (ORVOKeySet(gt, key, static_cast<TagType>(type), count, zeros) != 0)
                Fail("ORVOKeySet accepted a type other than SHORT, DOUBLE, ASCII", key);
            break;
        }
        case 5: {
            const int index = static_cast<int16_t>(in.u16());
            const int count = static_cast<int16_t>(in.u16());
            PartialRead(gt, key, index, count);
            break;
        }
        }
    }
}

// The keys of the handle written and reloaded must read the same.
void CheckRoundTrip(ORVO *first, TagStore &store)
{
    if (ORVOWriteKeys(first) != 1)
        return; // refused (16-bit overflow): nothing was set
    ORVO *second = LoadFrom(store);
    if (second == nullptr)
        Fail("directory written by ORVOWriteKeys cannot be loaded again", 0);
    for (int key : KeyIds(first)) {
        int t1, t2;
        const std::string a = KeyBytes(first, key, &t1);
        const std::string b = KeyBytes(second, key, &t2);
        const int c1 = ORVOKeyInfo(first, key, nullptr, nullptr);
        const int c2 = ORVOKeyInfo(second, key, nullptr, nullptr);
        if (c1 <= 0)
            continue; // keys without values need not survive
        if (c2 <= 0)
            Fail("key lost by writing and loading again", key);
        if (t1 != t2)
            Fail("key changed type by writing and loading again", key);
        if (a != b)
            Fail("key changed value by writing and loading again", key);
    }
    for (int key : KeyIds(second)) {
        if (ORVOKeyInfo(first, key, nullptr, nullptr) <= 0)
            Fail("key appeared by writing and loading again", key);
    }
    ORVOFree(second);
}

// The same tag values given to ORVONewFromTagValues load the same keys
// as through the store's methods (or are refused alike).
void CheckTagValuesLoad(ORVO *loaded, const ORVOTagValues &values)
{
    ORVO *copy = ORVONewFromTagValues(&values);
    if ((copy == nullptr) != (loaded == nullptr))
        Fail("ORVONewFromTagValues and the store's load disagree on refusing", 0);
    if (copy == nullptr)
        return;
    if (KeyIds(copy) != KeyIds(loaded))
        Fail("ORVONewFromTagValues loaded other keys", 0);
    for (int key : KeyIds(loaded)) {
        int t1, t2;
        if (KeyBytes(loaded, key, &t1) != KeyBytes(copy, key, &t2) || t1 != t2)
            Fail("ORVONewFromTagValues loaded another value", key);
    }
    ORVOFree(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    const int which = in.u8();
    const size_t nshorts = in.u16();
    const size_t ndoubles = in.u16();
    const size_t ntext = in.u16();

    TagStore store;
    std::vector<uint16_t> shorts;
    for (size_t i = 0; i < nshorts && !in.empty(); ++i)
        shorts.push_back(in.u16());
    std::vector<double> doubles;
    for (size_t i = 0; i < ndoubles && !in.empty(); ++i)
        doubles.push_back(in.f64());
    const std::string text = in.bytes(ntext);
    if (which & 1)
        store.SetShorts(GeoKeyDirectoryTag, shorts);
    if (which & 2)
        store.SetDoubles(GeoDoubleParamsTag, doubles);
    if (which & 4)
        store.SetAscii(GeoAsciiParamsTag, text);

    ORVO *gt = LoadFrom(store);
    // Present tags without values keep a pointer, as the store keeps them.
    static const uint16_t no_short = 0;
    static const double no_double = 0.0;
    ORVOTagValues values{};
    if (which & 1) {
        values.GeoKeyDirectory = shorts.empty() ? &no_short : shorts.data();
        values.GeoKeyDirectoryCount = static_cast<int>(shorts.size());
    }
    if (which & 2) {
        values.GeoDoubleParams = doubles.empty() ? &no_double : doubles.data();
        values.GeoDoubleParamsCount = static_cast<int>(doubles.size());
    }
    if (which & 4) {
        values.GeoAsciiParams = text.data();
        values.GeoAsciiParamsCount = static_cast<int>(text.size());
    }
    CheckTagValuesLoad(gt, values);
    if (gt == nullptr)
        return 0;
    ReadEveryKey(gt);
    std::string listing;
    ORVOPrint(gt, orvo_fuzz::AppendText, &listing);
    ApplyOperations(gt, in);
    ReadEveryKey(gt);
    ORVOPrint(gt, orvo_fuzz::AppendText, &listing);
    CheckRoundTrip(gt, store);
    ORVOFree(gt);
    return 0;
}
