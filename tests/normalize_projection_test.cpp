// EPSG method to CT mapping, parameter slots, and projections read from
// projop_wparm.csv with their units normalized.
#include <gtest/gtest.h>

#include <string>

#include "normalize/projection_slots.h"
#include "support/csv_tables_fixture.h"

namespace {

using orvo_test::CsvTables;

TEST(EPSGMethodToCT, MapsEveryTableMethodAndNothingElse)
{
    const struct { int method, ct; } cases[] = {
        {9801, 9},  {9802, 8},  {9803, 8},  {9804, 7},  {9805, 7},
        {9806, 18}, {9807, 1},  {9808, 27}, {9809, 16}, {9810, 15},
        {9811, 26}, {9812, 3},  {9813, 4},  {9814, 5},  {9815, 3},
        {9800, KvUserDefined}, {9816, KvUserDefined}, {9829, KvUserDefined},
        {0, KvUserDefined},    {-1, KvUserDefined},   {32767, KvUserDefined},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EPSGMethodToCT(c.method), c.ct) << "method " << c.method;
}

TEST(AssignParmSlots, FillsAssignedSlotsOnly)
{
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
    };
    for (const auto &c : cases) {
        int keys[7] = {-1, -1, -1, -1, -1, -1, -1};
        int codes[7] = {-5, -5, -5, -5, -5, -5, -5};
        ASSERT_EQ(AssignParmSlots(c.ct, codes, keys), 1) << "CT " << c.ct;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(keys[i], c.keys[i]) << "CT " << c.ct << " slot " << i;
            EXPECT_EQ(codes[i], c.codes[i]) << "CT " << c.ct << " slot " << i;
        }
        EXPECT_EQ(AssignParmSlots(c.ct, nullptr, nullptr), 1);
    }
}

TEST(AssignParmSlots, UnmappedMethodClearsCodesAndKeepsKeys)
{
    for (int ct : {0, 2, 6, 10, 14, 17, 25, 28, 29, 32767}) {
        int keys[7] = {11, 12, 13, 14, 15, 16, 17};
        int codes[7] = {1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(AssignParmSlots(ct, codes, keys), 0) << "CT " << ct;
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
    for (int n = 1; n <= 7; ++n)
        h += ",PARAMETER_CODE_" + std::to_string(n) + ",PARAMETER_VALUE_" + std::to_string(n) +
             ",PARAMETER_UOM_" + std::to_string(n);
    return h + ",DEPRECATED\n";
}

struct Parm {
    const char *code, *value, *uom;
};

std::string ProjopRow(int code, const char *name, const char *method,
                      std::initializer_list<Parm> parms)
{
    std::string row = std::to_string(code) + "," + name + "," + method;
    for (const Parm &p : parms)
        row += std::string(",") + p.code + "," + p.value + "," + p.uom;
    for (int n = static_cast<int>(parms.size()); n < 7; ++n)
        row += ",,,";
    return row + ",0\n";
}

class ProjTRFInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        tables_.Write("unit_of_measure.csv",
                      "UOM_CODE,UNIT_OF_MEAS_NAME,UNIT_OF_MEAS_TYPE,FACTOR_B,FACTOR_C\n"
                      "9001,metre,length,1,1\n"
                      "9003,US survey foot,length,1200,3937\n"
                      "9102,degree,angle,0.017453292519943278,1\n"
                      "9201,unity,scale,1,1\n");
        tables_.Write(
            "projop_wparm.csv",
            ProjopHeader() +
                ProjopRow(16033, "UTM zone 33N", "9807",
                          {{"8801", "0", "9102"}, {"8802", "15", "9102"},
                           {"8805", "0.9996", "9201"}, {"8806", "500000", "9001"},
                           {"8807", "0", "9001"}}) +
                ProjopRow(16034, "TM without scale", "9807",
                          {{"8807", "100", "9001"}, {"8802", "45.3", "9110"},
                           {"8806", "1000", "9003"}, {"8801", "-0.30", "9110"}}) +
                ProjopRow(19900, "Hotine B", "9815",
                          {{"8811", "4", "9102"}, {"8812", "115", "9102"},
                           {"8813", "53.31582047", "9102"}, {"8815", "0.99984", "9201"},
                           {"8816", "590476.87", "9001"}, {"8817", "442857.65", "9001"}}) +
                ProjopRow(19901, "Hotine A", "9812",
                          {{"8811", "4", "9102"}, {"8814", "53.13", "9102"}}) +
                ProjopRow(19902, "Twice listed", "9807",
                          {{"8802", "7", "9102"}, {"8802", "8", "9102"},
                           {"8805", "2", "9999"}}) +
                ProjopRow(19903, "Krovak", "9819", {{"8811", "49.3", "9110"}}) +
                ProjopRow(19904, "Swiss oblique", "9814",
                          {{"8811", "46.570866", "9110"}, {"8812", "7.26225", "9110"},
                           {"8816", "600000", "9001"}, {"8817", "200000", "9001"}}) +
                ProjopRow(19905, "No method", "", {}));
    }

    CsvTables tables_;
};

TEST_F(ProjTRFInfo, TransverseMercatorRowGivesDegreesAndMetres)
{
    char *name = nullptr;
    short method = 0;
    double p[7] = {9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(ORVOGetProjTRFInfo(16033, &name, &method, p), 1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "UTM zone 33N");
    ORVOFreeMemory(name);
    EXPECT_EQ(method, 9807);
    const double want[7] = {0, 15, 0, 0, 0.9996, 500000, 0};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(p[i], want[i]) << "slot " << i;
}

TEST_F(ProjTRFInfo, ConvertsUnitsFindsAnyTripleAndDefaultsScale)
{
    double p[7];
    ASSERT_EQ(ORVOGetProjTRFInfo(16034, nullptr, nullptr, p), 1);
    EXPECT_DOUBLE_EQ(p[0], -0.5);                       // packed sexagesimal, sign from text
    EXPECT_DOUBLE_EQ(p[1], 45.5);                       // 45 degrees 30 minutes
    EXPECT_DOUBLE_EQ(p[4], 1.0);                        // 8805 not listed
    EXPECT_DOUBLE_EQ(p[5], 1000.0 * 1200.0 / 3937.0);   // US survey feet
    EXPECT_DOUBLE_EQ(p[6], 100.0);

    ASSERT_EQ(ORVOGetProjTRFInfo(19902, nullptr, nullptr, p), 1);
    EXPECT_DOUBLE_EQ(p[1], 7.0);  // first triple with the code wins
    EXPECT_DOUBLE_EQ(p[4], 2.0);  // a unit outside 9001..9199 is taken as written
}

TEST_F(ProjTRFInfo, HotineVariantsShareSlotsAndDefaultGridAngle)
{
    double p[7];
    short method = 0;
    ASSERT_EQ(ORVOGetProjTRFInfo(19900, nullptr, &method, p), 1);
    EXPECT_EQ(method, 9815);
    const double want[7] = {4, 115, 53.31582047, 90.0, 0.99984, 590476.87, 442857.65};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(p[i], want[i]) << "slot " << i;

    ASSERT_EQ(ORVOGetProjTRFInfo(19901, nullptr, &method, p), 1);
    EXPECT_EQ(method, 9812);
    EXPECT_DOUBLE_EQ(p[3], 53.13);
    EXPECT_DOUBLE_EQ(p[4], 1.0);  // 8815 default
}

TEST_F(ProjTRFInfo, SwissObliqueCylindricalFillsCentreSlots)
{
    double p[7];
    ASSERT_EQ(ORVOGetProjTRFInfo(19904, nullptr, nullptr, p), 1);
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
    ASSERT_EQ(ORVOGetProjTRFInfo(19903, &name, &method, p), 1);
    EXPECT_STREQ(name, "Krovak");
    ORVOFreeMemory(name);
    EXPECT_EQ(method, 9819);
    for (double v : p)
        EXPECT_EQ(v, 0.0);
}

TEST_F(ProjTRFInfo, MissingRowOrMethodLeavesOutputsUntouched)
{
    for (int code : {12345, 19905, 0, -1}) {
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
    CsvTables empty;
    short method = 5;
    EXPECT_EQ(ORVOGetProjTRFInfo(16033, nullptr, &method, nullptr), 0);
    EXPECT_EQ(method, 5);
}

} // namespace
