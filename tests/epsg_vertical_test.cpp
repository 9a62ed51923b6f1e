// The vertical system of a handle's keys: vertcs.csv's code, name, datum
// and unit, with the keys' own datum and unit winning.
#include <gtest/gtest.h>

#include <string>

#include "support/csv_tables_fixture.h"

namespace {

using orvo_test::CsvTables;
using orvo_test::HandlePtr;
using orvo_test::NewKeyHandle;

// Runs ORVOGetVerticalDefn against two small tables written by the test, so the results do not
// depend on the shipped data. The system code selects a row, whose datum and unit fill in whatever
// the keys leave unset. The unit's name then follows from the unit that won. The datum name here
// holds a comma inside quotes, so it must come back unsplit.
constexpr const char *kVertcs = "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,DATUM_CODE,DATUM_NAME,"
                                "UOM_CODE,DEPRECATED\n"
                                "5703,NAVD88 height,5103,\"North American, 1988\",9001,0\n"
                                "6360,NAVD88 height (ftUS),5103,\"North American, 1988\",9003,0\n";

// Lets a null name be compared like any other, since building a std::string from null is
// undefined. Null also stays distinct from an empty name.
std::string Text(const char *text) { return text != nullptr ? text : "(null)"; }

TEST(VerticalDefn, FromTheTableAndTheKeys)
{
    CsvTables tables;
    tables.Write("vertcs.csv", kVertcs);
    tables.Write("unit_of_measure.csv",
                 "UOM_CODE,UNIT_OF_MEAS_NAME,UNIT_OF_MEAS_TYPE,FACTOR_B,FACTOR_C,DEPRECATED\n"
                 "9001,metre,length,1,1,0\n"
                 "9002,foot,length,0.3048,1,0\n"
                 "9003,US survey foot,length,0.304800609601219,1,0\n");

    struct Case {
        int code, datum_key, unit_key; // 0: key not set
        int in_tables, datum, unit;
        const char *name, *datum_name, *unit_name;
    };
    // In the third case row 5703 offers unit 9001, the key says 9002, and the name becomes "foot".
    const Case cases[] = {
        {5703, 0, 0, 1, 5103, 9001, "NAVD88 height", "North American, 1988", "metre"},
        {6360, 0, 0, 1, 5103, 9003, "NAVD88 height (ftUS)", "North American, 1988",
         "US survey foot"},
        // The keys' unit and datum win; a datum of the keys has no name.
        {5703, 0, 9002, 1, 5103, 9002, "NAVD88 height", "North American, 1988", "foot"},
        {5703, 5100, 0, 1, 5100, 9001, "NAVD88 height", nullptr, "metre"},
        // A code the table lacks, and a user-defined system.
        {5999, 0, 0, 0, KvUserDefined, KvUserDefined, nullptr, nullptr, nullptr},
        {KvUserDefined, 5103, 9001, 0, 5103, 9001, nullptr, nullptr, "metre"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        HandlePtr gt = NewKeyHandle();
        ASSERT_EQ(ORVOKeySet(gt.get(), VerticalCSTypeGeoKey, TYPE_SHORT, 1, c.code), 1);
        if (c.datum_key != 0)
            ORVOKeySet(gt.get(), VerticalDatumGeoKey, TYPE_SHORT, 1, c.datum_key);
        if (c.unit_key != 0)
            ORVOKeySet(gt.get(), VerticalUnitsGeoKey, TYPE_SHORT, 1, c.unit_key);
        ORVOVerticalDefn v;
        // The call returns 1 even for a code the table lacks, such as 5999; only InTables tells
        // the two apart.
        ASSERT_EQ(ORVOGetVerticalDefn(gt.get(), &v), 1);
        EXPECT_EQ(v.VertCSCode, c.code);
        EXPECT_EQ(v.InTables, c.in_tables);
        EXPECT_EQ(v.VertDatumCode, c.datum);
        EXPECT_EQ(v.VertUnitCode, c.unit);
        EXPECT_EQ(Text(v.Name), Text(c.name));
        EXPECT_EQ(Text(v.DatumName), Text(c.datum_name));
        EXPECT_EQ(Text(v.UnitName), Text(c.unit_name));
        ORVOFreeVerticalDefn(&v);
        EXPECT_EQ(v.Name, nullptr);
    }

    HandlePtr none = NewKeyHandle();
    // Left uninitialised on purpose of the check: with no vertical key the call returns 0, yet
    // must still set Name to null.
    ORVOVerticalDefn v;
    EXPECT_EQ(ORVOGetVerticalDefn(none.get(), &v), 0);
    EXPECT_EQ(v.Name, nullptr);
}

} // namespace
