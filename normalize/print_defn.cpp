// The readable report of a normalized definition.
#include <cstring>
#include <memory>

#include "orvo.h"
#include "port/csv.h"
#include "port/fixed_text.h"
#include "port/vesk.h"

namespace orvo::normalize {
namespace {

// Names handed out by the lookups come from the library's allocator, so the smart pointer has to
// give them back through _ORVOFree and not through delete.
struct LibraryFree {
    void operator()(char *p) const { _ORVOFree(p); }
};
using LibraryString = std::unique_ptr<char, LibraryFree>;

// KvUserDefined marks a code that was not resolved to a table entry; the report leaves out the
// section of such a code.
bool Known(short code) { return code != KvUserDefined; }

// A name from a lookup, or a library copy of the placeholder when the
// lookup gave none.
LibraryString NameOr(char *name, const char *placeholder)
{
    // The placeholder is duplicated so that both outcomes are library allocations and one deleter
    // fits them. Only null is replaced here; an empty name is kept.
    return LibraryString(name ? name : orvoCPLStrdup(placeholder));
}

// For borrowed text: nothing is copied or freed, and an empty string counts as missing just as
// null does.
const char *TextOr(const char *text, const char *placeholder)
{
    return text && *text ? text : placeholder;
}

// Derives the axis argument of ORVODecToDMS from the key's name by a case-sensitive search. A name
// with "NatOriginLong" in it gives "Long", while one with neither word, such as an azimuth's,
// gives "?".
const char *AxisOf(const char *parm_name)
{
    if (std::strstr(parm_name, "Long"))
        return "Long";
    if (std::strstr(parm_name, "Lat"))
        return "Lat";
    return "?";
}

void PrintParameters(const ORVODefn *defn, FILE *fp)
{
    orvo::port::vesk_Fprintf(
        fp, "Projection Method: %s\n",
        TextOr(ORVOValueName(ProjCoordTransGeoKey, defn->CTMethod), "(unknown)"));
    // The cap keeps the loop to ten entries whatever ParmCount holds; a zero or negative count
    // prints no parameters.
    const int count = defn->ParmCount < 10 ? defn->ParmCount : 10;
    for (int i = 0; i < count; ++i) {
        // A key id of 0 means that the slot has no parameter for this method, so its value is not
        // shown.
        if (defn->ParmKeyIds[i] == 0)
            continue;
        const char *name = TextOr(ORVOKeyName(defn->ParmKeyIds[i]), "(unknown)");
        const double value = defn->ParmValues[i];
        char number[orvo::port::kFixedTextSize];
        orvo::port::FormatFixed(number, value, 6);
        // The slot index alone decides the unit: 0 to 3 are angles and also get degrees, minutes
        // and seconds, 4 is a plain ratio, and 5 onwards are lengths in metres.
        if (i < 4)
            orvo::port::vesk_Fprintf(fp, "   %s: %s (%s)\n", name, number,
                                     ORVODecToDMS(value, AxisOf(name), 2));
        else if (i == 4)
            orvo::port::vesk_Fprintf(fp, "   %s: %s\n", name, number);
        else
            orvo::port::vesk_Fprintf(fp, "   %s: %s m\n", name, number);
    }
}

} // namespace
} // namespace orvo::normalize

using namespace orvo::normalize;

// Prints each section on its own condition, so an unresolved code drops that section and not the
// ones after it. The definition is only read, but it must not be null.
extern "C" ORVO_API void ORVOPrintDefn(ORVODefn *defn, FILE *fp)
{
    // The call's end releases the tables it used, as ORVOGetDefn's does.
    const orvo::port::CSVCallScope call;
    if (Known(defn->PCSCode)) {
        char *name = nullptr;
        // The lookup's result is not tested: name starts as null, and NameOr puts in the
        // placeholder if it is still null afterwards. The other sections follow the same pattern.
        ORVOGetPCSInfo(defn->PCSCode, &name, nullptr, nullptr, nullptr);
        const LibraryString text = NameOr(name, "name unknown");
        orvo::port::vesk_Fprintf(fp, "PCS = %d (%s)\n", defn->PCSCode, text.get());
    }
    if (Known(defn->ProjectionCode)) {
        char *name = nullptr;
        ORVOGetProjTRFInfo(defn->ProjectionCode, &name, nullptr, nullptr);
        const LibraryString text = NameOr(name, "");
        orvo::port::vesk_Fprintf(fp, "Projection = %d (%s)\n", defn->ProjectionCode, text.get());
    }
    if (Known(defn->CTMethod))
        PrintParameters(defn, fp);
    if (Known(defn->GCSCode)) {
        char *name = nullptr;
        ORVOGetGCSInfo(defn->GCSCode, &name, nullptr, nullptr, nullptr);
        const LibraryString text = NameOr(name, "(unknown)");
        orvo::port::vesk_Fprintf(fp, "GCS: %d/%s\n", defn->GCSCode, text.get());
    }
    if (Known(defn->DatumCode)) {
        char *name = nullptr;
        ORVOGetDatumInfo(defn->DatumCode, &name, nullptr);
        const LibraryString text = NameOr(name, "(unknown)");
        orvo::port::vesk_Fprintf(fp, "Datum: %d/%s\n", defn->DatumCode, text.get());
    }
    if (Known(defn->EllipsoidCode)) {
        char *name = nullptr;
        ORVOGetEllipsoidInfo(defn->EllipsoidCode, &name, nullptr, nullptr);
        const LibraryString text = NameOr(name, "(unknown)");
        char major[orvo::port::kFixedTextSize];
        char minor[orvo::port::kFixedTextSize];
        // Both axis texts are needed within one print call, so each has its own buffer. Two
        // decimals turn a semi-minor axis of 6356752.314 into 6356752.31.
        orvo::port::vesk_Fprintf(fp, "Ellipsoid: %d/%s (%s,%s)\n", defn->EllipsoidCode, text.get(),
                                 orvo::port::FormatFixed(major, defn->SemiMajorAxis, 2),
                                 orvo::port::FormatFixed(minor, defn->SemiMinorAxis, 2));
    }
    if (Known(defn->PMCode)) {
        char *name = nullptr;
        ORVOGetPMInfo(defn->PMCode, &name, nullptr);
        const LibraryString text = NameOr(name, "(unknown)");
        char longitude[orvo::port::kFixedTextSize];
        orvo::port::vesk_Fprintf(fp, "Prime Meridian: %d/%s (%s/%s)\n", defn->PMCode, text.get(),
                                 orvo::port::FormatFixed(longitude, defn->PMLongitude, 6),
                                 ORVODecToDMS(defn->PMLongitude, "Long", 2));
    }
    if (Known(defn->LinearUnitCode)) {
        char *name = nullptr;
        ORVOGetUOMLengthInfo(defn->LinearUnitCode, &name, nullptr);
        const LibraryString text = NameOr(name, "(unknown)");
        char factor[orvo::port::kFixedTextSize];
        // The factor is metres per unit at six decimals, so a US survey foot, 0.3048006096, reads
        // 0.304801m.
        orvo::port::vesk_Fprintf(fp, "Projection Linear Units: %d/%s (%sm)\n", defn->LinearUnitCode,
                                 text.get(),
                                 orvo::port::FormatFixed(factor, defn->LinearUnitToMeters, 6));
    }
}
