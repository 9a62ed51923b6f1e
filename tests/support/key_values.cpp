/*
 * Reads keys back through ORVOKeyInfo and ORVOKeyGet, and checks a copied handle against its
 * original with gtest. The check goes from the header to the model tags in the two stores, then to
 * the key records by position, with KeyBytes fetching the values. A failed ASSERT leaves
 * ExpectSameDirectory early but does not stop the test that called it.
 */
#include "support/key_values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvo_test {

int KeyShort(ORVO *gt, int key)
{
    unsigned short value = 0;
    // A SHORT is 0 to 65535, so -1 cannot be mistaken for a stored value.
    return ORVOKeyGet(gt, key, &value, 0, 1) == 1 ? value : -1;
}

std::string KeyText(ORVO *gt, int key)
{
    std::string text(ORVOKeyInfo(gt, key, nullptr, nullptr), '\0');
    if (text.empty())
        return "<absent>";
    ORVOKeyGet(gt, key, text.data(), 0, 0);
    text.pop_back();
    return text;
}

std::vector<unsigned char> KeyBytes(ORVO *gt, int key)
{
    int size = 0;
    const int count = ORVOKeyInfo(gt, key, &size, nullptr);
    std::vector<unsigned char> bytes(static_cast<size_t>(count) * size);
    if (count > 0)
        ORVOKeyGet(gt, key, bytes.data(), 0, 0);
    return bytes;
}

namespace {

// Bit for bit: -0.0 and infinities must come back as they went out.
std::vector<unsigned long long> Bits(const std::vector<double> &values)
{
    // As integers, 0.0 and -0.0 differ and a NaN equals itself, unlike in a comparison of doubles.
    std::vector<unsigned long long> bits(values.size());
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

} // namespace

void ExpectSameDirectory(TagStore &original_store, ORVO *original, TagStore &copy_store, ORVO *copy)
{
    EXPECT_EQ(copy->Version, original->Version);
    EXPECT_EQ(copy->KeyRevision, original->KeyRevision);
    EXPECT_EQ(copy->MinorRevision, original->MinorRevision);
    for (int tag : {ModelTiepointTag, ModelPixelScaleTag, ModelTransformationTag}) {
        const auto want = original_store.Doubles(tag);
        const auto got = copy_store.Doubles(tag);
        // Must stop here on a mismatch: below, want alone is tested before both are dereferenced.
        ASSERT_EQ(got.has_value(), want.has_value()) << tag;
        if (want) {
            EXPECT_EQ(Bits(*got), Bits(*want)) << tag;
        }
    }
    // Must hold before the loop, which indexes both Keys arrays from 1 up to the original's count.
    ASSERT_EQ(copy->NumKeys, original->NumKeys);
    for (int i = 1; i <= original->NumKeys; ++i) {
        const GeoKeyRecord &want = original->Keys[i];
        const GeoKeyRecord &got = copy->Keys[i];
        SCOPED_TRACE(want.KeyId);
        ASSERT_EQ(got.KeyId, want.KeyId);
        EXPECT_EQ(got.Type, want.Type);
        EXPECT_EQ(got.Count, want.Count);
        EXPECT_EQ(KeyBytes(copy, got.KeyId), KeyBytes(original, want.KeyId));
    }
}

} // namespace orvo_test
