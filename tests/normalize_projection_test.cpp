// EPSG method to CT mapping, parameter slots, and projections read from
// projop_wparm.csv with their units normalized.
#include <gtest/gtest.h>

#include <string>

#include "normalize/projection_slots.h"
#include "support/csv_tables_fixture.h"

namespace {

using orvo_test::CsvTables;

// Several methods share one CT, as 9802 and 9803 both give 8, so a CT cannot be turned back into a
// single method. KvUserDefined is the answer for a method without a mapping, including 0 and
// negative codes.
TEST(EPSGMethodToCT, MapsEveryTableMethodAndNothingElse)
{
    const struct {
        int method, ct;
    } cases[] = {
        {9801, 9},
        {9802, 8},
        {9803, 8},
        {9804, 7},
        {9805, 7},
        {9806, 18},
        {9807, 1},
        {9808, 27},
        {9809, 16},
        {9810, 15},
        {9811, 26},
        {9812, 3},
        {9813, 4},
        {9814, 5},
        {9815, 3},
        // Methods beyond the first table that a CT describes.
        {9818, 22},
        {9820, 10},
        {1027, 10},
        {9822, 11},
        {9823, 17},
        {1028, 17},
        {1029, 17},
        {9842, 17},
        {9829, 15},
        {9831, 12},
        {9832, 12},
        {9833, 18},
        {9834, 28},
        {9835, 28},
        {9841, 7},
        {1051, 8},
        {1111, 1},
        // A CT would misstate these (spherical formulas on an ellipsoid, a
        // false origin off the pole) or there is none.
        {1024, KvUserDefined},
        {9830, KvUserDefined},
        {9819, KvUserDefined},
        {1052, KvUserDefined},
        {9826, KvUserDefined},
        {9828, KvUserDefined},
        {9800, KvUserDefined},
        {9816, KvUserDefined},
        {9824, KvUserDefined},
        {0, KvUserDefined},
        {-1, KvUserDefined},
        {32767, KvUserDefined},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvo::normalize::EPSGMethodToCT(c.method), c.ct) << "method " << c.method;
}

TEST(AssignParmSlots, FillsAssignedSlotsOnly)
{
    // In each row the keys come before the codes, while AssignParmSlots takes codes before keys. A
    // slot the method does not use is written as -1 among the keys and 0 among the codes: CT 26
    // has no scale, so its slot 4 is -1 and 0.
    const struct {
        int ct;
        int keys[7];
        int codes[7];
    } cases[] = {
        {1, {3081, 3080, -1, -1, 3092, 3082, 3083}, {8801, 8802, 0, 0, 8805, 8806, 8807}},
        {27, {3081, 3080, -1, -1, 3092, 3082, 3083}, {8801, 8802, 0, 0, 8805, 8806, 8807}},
        {26, {3081, 3080, -1, -1, -1, 3082, 3083}, {8801, 8802, 0, 0, 0, 8806, 8807}},
        {3, {3089, 3088, 3094, 3096, 3093, 3082, 3083}, {8811, 8812, 8813, 8814, 8815, 8816, 8817}},
        {4, {3089, 3088, 3094, -1, 3093, 3082, 3083}, {8811, 8812, 8813, 0, 8815, 8816, 8817}},
        {5, {3089, 3088, -1, -1, -1, 3082, 3083}, {8811, 8812, 0, 0, 0, 8816, 8817}},
        {8, {3085, 3084, 3078, 3079, -1, 3082, 3083}, {8821, 8822, 8823, 8824, 0, 8826, 8827}},
        // The key ids are those the projection parameter keys use.
        {10, {3089, 3088, -1, -1, -1, 3082, 3083}, {8801, 8802, 0, 0, 0, 8806, 8807}},
        {12, {3089, 3088, -1, -1, -1, 3082, 3083}, {8801, 8802, 0, 0, 0, 8806, 8807}},
        {11, {3078, 3079, 3081, 3080, -1, 3082, 3083}, {8823, 8824, 8821, 8822, 0, 8826, 8827}},
        {17, {3089, 3088, -1, -1, -1, 3082, 3083}, {8823, 8802, 0, 0, 0, 8806, 8807}},
        {22, {3081, 3080, -1, -1, 3092, 3082, 3083}, {8801, 8802, 0, 0, 8805, 8806, 8807}},
        {28, {3078, 3080, -1, -1, -1, 3082, 3083}, {8823, 8802, 0, 0, 0, 8806, 8807}},
    };
    for (const auto &c : cases) {
        int keys[7] = {-1, -1, -1, -1, -1, -1, -1};
        // Starting at -5 proves that the 0 of an unused slot is written by the call. The keys
        // start at the very -1 expected for unused slots, so an id that the call does not assign
        // simply stays.
        int codes[7] = {-5, -5, -5, -5, -5, -5, -5};
        ASSERT_EQ(orvo::normalize::AssignParmSlots(c.ct, codes, keys), 1) << "CT " << c.ct;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(keys[i], c.keys[i]) << "CT " << c.ct << " slot " << i;
            EXPECT_EQ(codes[i], c.codes[i]) << "CT " << c.ct << " slot " << i;
        }
        // Both arrays are optional; with neither, the return value alone tells whether the CT has
        // a slot layout.
        EXPECT_EQ(orvo::normalize::AssignParmSlots(c.ct, nullptr, nullptr), 1);
    }
}

TEST(AssignParmSlots, UnmappedMethodClearsCodesAndKeepsKeys)
{
    for (int ct : {0, 2, 6, 13, 14, 19, 25, 29, 32767}) {
        // Ids 11 to 17 differ from slot to slot, so a shifted or cleared key array would show. The
        // codes start at 1 because they, unlike the keys, must end as 0.
        int keys[7] = {11, 12, 13, 14, 15, 16, 17};
        int codes[7] = {1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(orvo::normalize::AssignParmSlots(ct, codes, keys), 0) << "CT " << ct;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(codes[i], 0);
            EXPECT_EQ(keys[i], 11 + i);
        }
    }
}

// A projop_wparm.csv header and a row builder.
std::string ProjopHeader()
{
    std::string h = "COORD_OP_CODE,COORD_OP_NAME,COORD_OP_METHOD_CODE";
    // Seven triples of code, value and unit between three leading columns and one trailing column
    // make 25 columns. ProjopRow has to produce the same number, or its cells would fall under the
    // wrong headings.
    for (int n = 1; n <= 7; ++n)
        h += ",PARAMETER_CODE_" + std::to_string(n) + ",PARAMETER_VALUE_" + std::to_string(n) +
             ",PARAMETER_UOM_" + std::to_string(n);
    return h + ",DEPRECATED\n";
}

struct Parm {
    const char *code, *value, *uom;
};

// Cells are joined without quoting, so a name must hold no comma. At most seven triples fit the
// header.
std::string ProjopRow(int code, const char *name, const char *method,
                      std::initializer_list<Parm> parms)
{
    std::string row = std::to_string(code) + "," + name + "," + method;
    for (const Parm &p : parms)
        row += std::string(",") + p.code + "," + p.value + "," + p.uom;
    // Empty triples pad the row to full width: a row with four parameters gets three more, which
    // keeps the final 0 in the DEPRECATED column.
    for (int n = static_cast<int>(parms.size()); n < 7; ++n)
        row += ",,,";
    return row + ",0\n";
}

// SetUp writes the tables anew before each test. ORVOGetProjTRFInfo is asked for a row by its
// code, so the rows written here fix what a test can look up.
class ProjTRFInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A unit converts by FACTOR_B / FACTOR_C, so a US survey foot is 1200 / 3937 metre. Units
        // 9110 and 9999 have no row: values in 9110 are decoded from their digits, and those in
        // 9999 are taken as written.
        tables_.Write("unit_of_measure.csv",
                      "UOM_CODE,UNIT_OF_MEAS_NAME,UNIT_OF_MEAS_TYPE,FACTOR_B,FACTOR_C\n"
                      "9001,metre,length,1,1\n"
                      "9003,US survey foot,length,1200,3937\n"
                      "9102,degree,angle,0.017453292519943278,1\n"
                      "9201,unity,scale,1,1\n"
                      "9202,parts per million,scale,0.000001,1\n"
                      "9301,British chain (Sears 1922 truncated),length,20.116756,1\n");
        // Row 16034 lists its triples out of order, so parameters have to be found by code and not
        // by column position. Row 19902 repeats a code, and 19905 has a name but no method.
        tables_.Write(
            "projop_wparm.csv",
            ProjopHeader() +
                ProjopRow(16033, "UTM zone 33N", "9807",
                          {{"8801", "0", "9102"},
                           {"8802", "15", "9102"},
                           {"8805", "0.9996", "9201"},
                           {"8806", "500000", "9001"},
                           {"8807", "0", "9001"}}) +
                ProjopRow(16034, "TM without scale", "9807",
                          {{"8807", "100", "9001"},
                           {"8802", "45.3", "9110"},
                           {"8806", "1000", "9003"},
                           {"8801", "-0.30", "9110"}}) +
                ProjopRow(19900, "Hotine B", "9815",
                          {{"8811", "4", "9102"},
                           {"8812", "115", "9102"},
                           {"8813", "53.31582047", "9102"},
                           {"8815", "0.99984", "9201"},
                           {"8816", "590476.87", "9001"},
                           {"8817", "442857.65", "9001"}}) +
                ProjopRow(19901, "Hotine A", "9812",
                          {{"8811", "4", "9102"}, {"8814", "53.13", "9102"}}) +
                ProjopRow(19902, "Twice listed", "9807",
                          {{"8802", "7", "9102"}, {"8802", "8", "9102"}, {"8805", "2", "9999"}}) +
                ProjopRow(19903, "Krovak", "9819", {{"8811", "49.3", "9110"}}) +
                ProjopRow(19904, "Swiss oblique", "9814",
                          {{"8811", "46.570866", "9110"},
                           {"8812", "7.26225", "9110"},
                           {"8816", "600000", "9001"},
                           {"8817", "200000", "9001"}}) +
                ProjopRow(19905, "No method", "", {}) +
                // Rows that state a slot under the method's own code, in
                // a length unit beyond 9001..9099 and a scale in ppm.
                ProjopRow(19906, "Mercator B", "9805",
                          {{"8823", "-2", "9102"},
                           {"8802", "-43", "9102"},
                           {"8806", "5000000", "9001"}}) +
                ProjopRow(19907, "Hotine A in chains", "9812",
                          {{"8811", "4", "9102"},
                           {"8813", "30", "9102"},
                           {"8806", "40000", "9301"},
                           {"8807", "-10", "9301"}}) +
                ProjopRow(19908, "Mercator B with both", "9805",
                          {{"8823", "-2", "9102"}, {"8801", "3", "9102"}}) +
                ProjopRow(19909, "Scale in ppm", "9807",
                          {{"8805", "999600", "9202"}, {"8806", "1", "9999"}}) +
                ProjopRow(19910, "Polar B", "9829",
                          {{"8832", "-71", "9102"},
                           {"8833", "70", "9102"},
                           {"8806", "6000000", "9001"}}));
    }

    CsvTables tables_;
};

TEST_F(ProjTRFInfo, TransverseMercatorRowGivesDegreesAndMetres)
{
    char *name = nullptr;
    short method = 0;
    // The 9s make a slot that the call skips visible, since 9 is not an expected value. Slots 2
    // and 3 are not used by method 9807 and must be set to 0.
    double p[7] = {9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(ORVOGetProjTRFInfo(16033, &name, &method, p), 1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "UTM zone 33N");
    // The name is allocated for the caller, who releases it with ORVOFreeMemory.
    ORVOFreeMemory(name);
    EXPECT_EQ(method, 9807);
    const double want[7] = {0, 15, 0, 0, 0.9996, 500000, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(p[i], want[i]) << "slot " << i;
}

TEST_F(ProjTRFInfo, ConvertsUnitsFindsAnyTripleAndDefaultsScale)
{
    double p[7];
    // Name and method may be null when just the parameters are wanted. In unit 9110 the two digits
    // after the point are minutes, so 45.3 has to be read as 45.30, which is 45 degrees 30
    // minutes.
    ASSERT_EQ(ORVOGetProjTRFInfo(16034, nullptr, nullptr, p), 1);
    EXPECT_DOUBLE_EQ(p[0], -0.5);                     // packed sexagesimal, sign from text
    EXPECT_DOUBLE_EQ(p[1], 45.5);                     // 45 degrees 30 minutes
    EXPECT_DOUBLE_EQ(p[4], 1.0);                      // 8805 not listed
    EXPECT_DOUBLE_EQ(p[5], 1000.0 * 1200.0 / 3937.0); // US survey feet
    EXPECT_DOUBLE_EQ(p[6], 100.0);

    ASSERT_EQ(ORVOGetProjTRFInfo(19902, nullptr, nullptr, p), 1);
    EXPECT_DOUBLE_EQ(p[1], 7.0); // first triple with the code wins
    EXPECT_DOUBLE_EQ(p[4], 2.0); // a unit outside 9001..9199 is taken as written
}

TEST_F(ProjTRFInfo, HotineVariantsShareSlotsAndDefaultGridAngle)
{
    double p[7];
    short method = 0;
    // Methods 9812 and 9815 both map to CT 3 and so share one slot layout. This row has no 8814,
    // so slot 3 falls back to 90; the next row has that angle but no 8815, so its scale falls back
    // to 1.
    ASSERT_EQ(ORVOGetProjTRFInfo(19900, nullptr, &method, p), 1);
    EXPECT_EQ(method, 9815);
    const double want[7] = {4, 115, 53.31582047, 90.0, 0.99984, 590476.87, 442857.65};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(p[i], want[i]) << "slot " << i;

    ASSERT_EQ(ORVOGetProjTRFInfo(19901, nullptr, &method, p), 1);
    EXPECT_EQ(method, 9812);
    EXPECT_DOUBLE_EQ(p[3], 53.13);
    EXPECT_DOUBLE_EQ(p[4], 1.0); // 8815 default
}

// A slot reads its table code first, then the code that the EPSG method
// itself uses; lengths in any length unit and scales in any scale unit are
// converted.
TEST_F(ProjTRFInfo, MethodCodesAndUnitsOfEveryKind)
{
    // Each line checks one slot of one row. 40000 chains become 40000 * 20.116756 = 804670.24
    // metres, and 999600 parts per million become 0.9996. Row 19908 has both 8801 and 8823, and
    // the table code 8801 wins with 3.
    const struct {
        int code;
        int slot;
        double want;
    } cases[] = {
        {19906, 0, -2.0}, // Mercator B: 8823 fills slot 0
        {19906, 4, 1.0},  //   with no scale: unity
        {19906, 5, 5000000.0},
        {19908, 0, 3.0},               // 8801 first when the row has both
        {19907, 2, 30.0},              // Hotine A: 8806/8807 fill slots 5 and 6
        {19907, 5, 40000 * 20.116756}, //   in British chains
        {19907, 6, -10 * 20.116756},
        {19907, 3, 90.0},   //   no grid angle: its default
        {19909, 4, 0.9996}, // parts per million to unity
        {19909, 5, 1.0},    // a unit the table lacks: as written
        {19910, 0, -71.0},  // Polar stereographic B: 8832 and 8833
        {19910, 1, 70.0},
        {19910, 4, 1.0},
        {19910, 5, 6000000.0},
    };
    for (const auto &c : cases) {
        double p[7] = {9, 9, 9, 9, 9, 9, 9};
        ASSERT_EQ(ORVOGetProjTRFInfo(c.code, nullptr, nullptr, p), 1) << c.code;
        EXPECT_DOUBLE_EQ(p[c.slot], c.want) << c.code << " slot " << c.slot;
    }
}

TEST_F(ProjTRFInfo, SwissObliqueCylindricalFillsCentreSlots)
{
    double p[7];
    ASSERT_EQ(ORVOGetProjTRFInfo(19904, nullptr, nullptr, p), 1);
    // 46.570866 packs 46 degrees, 57 minutes and 08.66 seconds, about 46.9524 degrees; 7.26225
    // packs 7, 26 and 22.5. The sum here may round differently from the decoder's in the last
    // bits, hence a tolerance instead of an exact match.
    EXPECT_NEAR(p[0], 46 + 57 / 60.0 + 8.66 / 3600.0, 1e-12);
    EXPECT_NEAR(p[1], 7 + 26 / 60.0 + 22.5 / 3600.0, 1e-12);
    EXPECT_DOUBLE_EQ(p[5], 600000.0);
    EXPECT_DOUBLE_EQ(p[6], 200000.0);
}

TEST_F(ProjTRFInfo, UnmappedMethodReturnsNameAndZeros)
{
    char *name = nullptr;
    short method = 0;
    double p[7] = {9, 9, 9, 9, 9, 9, 9};
    // The row exists, so the call succeeds and reports name and method. Method 9819 has no CT,
    // though, so the row's 8811 value is not used and the seven slots are zeroed.
    ASSERT_EQ(ORVOGetProjTRFInfo(19903, &name, &method, p), 1);
    EXPECT_STREQ(name, "Krovak");
    ORVOFreeMemory(name);
    EXPECT_EQ(method, 9819);
    for (double v : p)
        EXPECT_EQ(v, 0.0);
}

TEST_F(ProjTRFInfo, MissingRowOrMethodLeavesOutputsUntouched)
{
    // Three of these codes have no row; 19905 has one, but its method cell is empty, which counts
    // as a failure too.
    for (int code : {12345, 19905, 0, -1}) {
        // The address of a local stands for the caller's old pointer. It must come back unchanged,
        // and it must not be passed to ORVOFreeMemory.
        char sentinel = 0;
        char *name = &sentinel;
        short method = 77;
        double p[7] = {9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ORVOGetProjTRFInfo(code, &name, &method, p), 0) << code;
        EXPECT_EQ(name, &sentinel);
        EXPECT_EQ(method, 77);
        for (double v : p)
            EXPECT_EQ(v, 9.0);
    }
}

TEST(ProjTRFInfoWithoutTables, FailsQuietly)
{
    // No table is written here, so the lookup fails for a code that succeeds in the fixture. Null
    // outputs are accepted on this path as well.
    CsvTables empty;
    short method = 5;
    EXPECT_EQ(ORVOGetProjTRFInfo(16033, nullptr, &method, nullptr), 0);
    EXPECT_EQ(method, 5);
}

} // namespace
