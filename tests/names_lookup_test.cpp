// The eight exported name lookups: table choice, aliases, built texts and
// the reading back of "Unknown-" forms and plain numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/name_tables.h"
#include "orvo.h"

namespace {

// Checks the lookups in both directions against fixed pairs, then feeds printed names back through
// the code lookup. A code without a row prints as "Unknown-" and its number, except under keys
// with plain number values, where the digits stand alone. Such built texts share one buffer, so
// most tests copy results into std::string, while the buffer test keeps raw pointers to show the
// overwriting. A name that matches no row and has no readable number form gives -1.
TEST(NameLookup, NamesOfCodes)
{
    struct Case {
        // A std::string, because the whole array is filled before the first comparison. Raw
        // pointers to built texts would by then all show the last text built.
        std::string got;
        const char *want;
    } cases[] = {
        {ORVOKeyName(3078), "ProjStdParallel1GeoKey"},
        {ORVOKeyName(3080), "ProjNatOriginLongGeoKey"},
        {ORVOKeyName(3081), "ProjNatOriginLatGeoKey"},
        {ORVOKeyName(3092), "ProjScaleAtNatOriginGeoKey"},
        {ORVOKeyName(33013), "Unknown-33013"},
        {ORVOKeyName(-7), "Unknown--7"},
        {ORVOTypeName(11), "Unknown"},
        {ORVOTypeName(12), "Unknown-12"},
        {ORVOTagName(34264), "ModelTransformationTag"},
        {ORVOTagName(33920), "Unknown-33920"},
        {ORVOValueName(3072, 0), "Undefined"},
        {ORVOValueName(1024, 32767), "User-Defined"},
        {ORVOValueName(1024, 1), "ModelTypeProjected"},
        {ORVOValueName(1025, 3), "Unknown-3"},
        {ORVOValueName(2049, 5), "Unknown-5"},
        {ORVOValueName(60000, 0), "Undefined"},
        {ORVOValueName(33001, 12), "12"},
        {ORVOValueName(33010, -9999), "-9999"},
        {ORVOValueName(33026, 0), "0"},
        {ORVOValueName(4099, 9001), "Linear_Meter"},
        {ORVOValueName(2054, 9102), "Angular_Degree"},
        {ORVOValueName(3075, 27), "CT_TransvMercator_SouthOrientated"},
        {ORVOValueName(3075, 8), "CT_LambertConfConic_2SP"},
        {ORVOValueName(3072, 65161), "PCS_NAD83_Guam"},
        {ORVOValueName(3074, 16031), "Proj_UTM_zone_31N"},
        {ORVOValueName(2050, 6326), "Datum_WGS84"},
        {ORVOValueName(2048, 4326), "GCS_WGS_84"},
        {ORVOValueName(2051, 8912), "Unknown-8912"},
        {ORVOValueName(4096, 5009), "Unknown-5009"},
        {ORVOValueName(4098, 1), "VDatumBase"},
        {ORVOValueName(1111, 2), "DataSphericalAccuracyTypeSEP"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

// Matching is exact: another letter case or a trailing blank gives -1, and so do null and the
// empty text. Value names are searched only in the key's own table, so "Linear_Meter" is 9001
// under key 4099 but -1 under 1024. Bare digits are read only under plain number keys: "12" works
// for 33001, "5" fails for 2049.
TEST(NameLookup, CodesOfNames)
{
    struct Case {
        int got;
        int want;
    } cases[] = {
        {ORVOKeyCode("ProjStdParallelGeoKey"), 3078},
        {ORVOKeyCode("ProjStdParallel1GeoKey"), 3078},
        {ORVOKeyCode("ProjOriginLongGeoKey"), 3080},
        {ORVOKeyCode("ProjOriginLatGeoKey"), 3081},
        {ORVOKeyCode("ProjScaleAtOriginGeoKey"), 3092},
        {ORVOKeyCode("Unknown-33013"), 33013},
        {ORVOKeyCode("Unknown--4"), -4},
        {ORVOKeyCode("Unknown-"), -1},
        {ORVOKeyCode("unknown-5"), -1},
        {ORVOKeyCode("gtmodeltypegeokey"), -1},
        {ORVOKeyCode("GTModelTypeGeoKey "), -1},
        {ORVOKeyCode(""), -1},
        {ORVOKeyCode(nullptr), -1},
        {ORVOTypeCode("Double"), 7},
        {ORVOTypeCode("Unknown"), 11},
        {ORVOTypeCode("Unknown-42"), 42},
        {ORVOTypeCode("double"), -1},
        {ORVOTagCode("IntergraphMatrixTag"), 34264},
        {ORVOTagCode("ModelTransformationTag"), 34264},
        {ORVOTagCode("ModelTiepointTag"), 33922},
        {ORVOValueCode(3072, "KvUndefined"), 0},
        {ORVOValueCode(3072, "Undefined"), 0},
        {ORVOValueCode(3072, "KvUserDefined"), 32767},
        {ORVOValueCode(1024, "ModelProjected"), 1},
        {ORVOValueCode(1024, "ModelTypeGeocentric"), 3},
        {ORVOValueCode(1024, "Linear_Meter"), -1},
        {ORVOValueCode(4099, "Linear_Meter"), 9001},
        {ORVOValueCode(3075, "CT_GaussKruger"), 1},
        {ORVOValueCode(3072, "PCS_ETRS89_Poland_CS2000_zone_7"), 2177},
        {ORVOValueCode(3072, "PCS_NAD27_Indiana_West"), 26774},
        {ORVOValueCode(3074, "Unknown-99999"), 99999},
        {ORVOValueCode(33001, "12"), 12},
        {ORVOValueCode(33001, "Unknown-7"), 7},
        {ORVOValueCode(33001, "twelve"), -1},
        {ORVOValueCode(33001, "Undefined"), -1},
        {ORVOValueCode(2049, "5"), -1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(NameLookup, BuiltTextsShareOneBuffer)
{
    const char *key = ORVOKeyName(5);
    EXPECT_STREQ(key, "Unknown-5");
    const char *type = ORVOTypeName(99);
    // Compares the pointers themselves: both lookups return the same buffer, so the first result
    // now reads "Unknown-99".
    EXPECT_EQ(key, type);
    EXPECT_STREQ(key, "Unknown-99");
    // Table names are constants and survive a later build.
    const char *constant = ORVOKeyName(1024);
    // Called only to overwrite the shared buffer. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int.
    ORVOValueName(33001, -2147483647 - 1);
    EXPECT_STREQ(constant, "GTModelTypeGeoKey");
    EXPECT_STREQ(ORVOValueName(33001, -2147483647 - 1), "-2147483648");
    // The longest text a 32-bit code can build, 19 characters and the NUL, so the buffer needs at
    // least 20 bytes.
    EXPECT_STREQ(ORVOKeyName(-2147483647 - 1), "Unknown--2147483648");
}

// Every value a key's table names reads back to its code, and so do the
// built texts of values the table lacks.
TEST(NameLookup, ValueNamesReadBack)
{
    // Includes 33001, whose values are plain numbers, and 2049, where a value such as 5 has no
    // name of its own.
    for (int key : {1024, 1025, 1103, 1104, 1105, 1108, 1111, 2048, 2050, 2051,  2052, 2054,
                    2056, 2060, 3072, 3074, 3075, 3076, 4096, 4098, 4099, 33001, 2049}) {
        const orvo::names::NameTableEntry *table = orvo::names::ValueTableForKey(key);
        // Fixed values make the built forms appear as well: 17 under key 33001 reads "17", and
        // under 2049 "Unknown-17". -1 is left out because it is also the answer for a failed
        // lookup.
        std::vector<int> values = {1, 2, 17, 4000, 32766, 65535};
        // A code of -1 ends the table. Codes held on two rows are tried twice, which does no harm.
        for (int i = 0; table[i].code != -1; ++i)
            values.push_back(table[i].code);
        for (int value : values) {
            // Copied at once, so the check does not depend on the shared buffer staying unchanged.
            const std::string name = ORVOValueName(key, value);
            ASSERT_EQ(ORVOValueCode(key, name.c_str()), value) << key << " " << name;
        }
    }
}

} // namespace
