// Definitions built from the input through ORVOSetFromDefn, over a handle
// whose keys the input gives too: an accepted definition must come back
// from ORVOGetDefn field for field, a refused one must leave every key of
// the handle as it was.
//
// Input layout: u8 start (0: the definition of no keys, 1: of a projected
// code, 2: of a geographic code), u16 code, u8 number of old keys, each
// (u16 key id, u16 value: SHORT keys; ids 1026, 2049, 3073 take a short
// text), then records (u8 field, value: u16 for codes, f64 for numbers)
// that change the definition until the input ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "orvo.h"

using orvo_fuzz::ByteReader;

namespace {

[[noreturn]] void Fail(const char *what) { orvo_fuzz::Fail("fuzz_set_from_defn", what); }

void Quiet(int, int, const char *) {}

std::string Listing(ORVO *gt)
{
    std::string text;
    ORVOPrint(gt, orvo_fuzz::AppendText, &text);
    return text;
}

// Field number n of the record, as a code (16 bits) or a number.
void Change(ORVODefn &d, int field, ByteReader &in)
{
    short *codes[] = {&d.ModelType,       &d.PCSCode,        &d.GCSCode, &d.LinearUnitCode,
                      &d.AngularUnitCode, &d.DatumCode,      &d.PMCode,  &d.EllipsoidCode,
                      &d.ProjectionCode,  &d.ProjMethodCode, &d.CTMethod};
    double *numbers[] = {&d.LinearUnitToMeters, &d.AngularUnitToDegrees, &d.PMLongitude,
                         &d.SemiMajorAxis, &d.SemiMinorAxis};
    constexpr int kCodes = sizeof codes / sizeof codes[0];
    constexpr int kNumbers = sizeof numbers / sizeof numbers[0];
    if (field < kCodes) {
        *codes[field] = static_cast<short>(in.u16());
    } else if (field < kCodes + kNumbers) {
        *numbers[field - kCodes] = in.f64();
    } else if (field < kCodes + kNumbers + 10) {
        d.ParmValues[field - kCodes - kNumbers] = in.f64();
    } else if (field < kCodes + kNumbers + 20) {
        d.ParmKeyIds[field - kCodes - kNumbers - 10] = in.u16();
    } else if (field == kCodes + kNumbers + 20) {
        d.ParmCount = in.u8();
    } else if (field == kCodes + kNumbers + 21) {
        d.MapSys = ORVOProjToMapSys(d.ProjectionCode, &d.Zone);
    }
}

bool Same(const ORVODefn &a, const ORVODefn &b)
{
    bool same = a.ModelType == b.ModelType && a.PCSCode == b.PCSCode && a.GCSCode == b.GCSCode &&
                a.LinearUnitCode == b.LinearUnitCode &&
                a.LinearUnitToMeters == b.LinearUnitToMeters &&
                a.AngularUnitCode == b.AngularUnitCode &&
                a.AngularUnitToDegrees == b.AngularUnitToDegrees && a.DatumCode == b.DatumCode &&
                a.PMCode == b.PMCode && a.PMLongitude == b.PMLongitude &&
                a.EllipsoidCode == b.EllipsoidCode && a.SemiMajorAxis == b.SemiMajorAxis &&
                a.SemiMinorAxis == b.SemiMinorAxis && a.ProjectionCode == b.ProjectionCode &&
                a.ProjMethodCode == b.ProjMethodCode && a.CTMethod == b.CTMethod &&
                a.ParmCount == b.ParmCount && a.MapSys == b.MapSys && a.Zone == b.Zone;
    for (int i = 0; i < 10; ++i)
        same = same && a.ParmValues[i] == b.ParmValues[i] && a.ParmKeyIds[i] == b.ParmKeyIds[i];
    return same;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        orvo_fuzz::UseSmallCsvTables();
        orvoCPLSetErrorHandler(Quiet);
        return true;
    }();
    (void)ready;
    ByteReader in(data, size);

    const int start = in.u8() % 3;
    const int code = in.u16();
    ORVO *source = ORVONewX(nullptr, 0);
    if (source == nullptr)
        return 0;
    if (start != 0) {
        ORVOKeySet(source, GTModelTypeGeoKey, TYPE_SHORT, 1,
                   start == 1 ? ModelTypeProjected : ModelTypeGeographic);
        ORVOKeySet(source, start == 1 ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, TYPE_SHORT, 1,
                   code);
    }
    ORVODefn defn;
    ORVOGetDefn(source, &defn);
    ORVOFree(source);

    ORVO *gt = ORVONewX(nullptr, 0);
    if (gt == nullptr)
        return 0;
    const int old_keys = in.u8() % 16;
    for (int i = 0; i < old_keys; ++i) {
        const int key = in.u16();
        const int value = in.u16();
        if (key == GTCitationGeoKey || key == GeogCitationGeoKey || key == PCSCitationGeoKey) {
            const std::string text = in.bytes(value % 24);
            ORVOKeySet(gt, key, TYPE_ASCII, 0, text.c_str());
        } else {
            ORVOKeySet(gt, key, TYPE_SHORT, 1, value);
        }
    }
    while (!in.empty())
        Change(defn, in.u8() % 40, in);

    const std::string before = Listing(gt);
    if (ORVOSetFromDefn(gt, &defn)) {
        ORVODefn back;
        ORVOGetDefn(gt, &back);
        if (!Same(back, defn))
            Fail("an accepted definition does not come back");
    } else if (Listing(gt) != before) {
        Fail("a refused definition changed the keys");
    }
    ORVOFree(gt);
    return 0;
}
