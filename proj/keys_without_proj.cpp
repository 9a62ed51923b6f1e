#include "proj/keys_without_proj.h"

#include <cstring>
#include <string_view>

namespace orvo::proj {
namespace {

// An ASCII key's text, without the '|' that ends it in the file.
std::string TextKey(ORVO *gt, int key)
{
    int type = 0;
    const int count = ORVOKeyInfo(gt, key, nullptr, &type);
    if (type != TYPE_ASCII || count <= 0)
        return "";
    std::string text(static_cast<size_t>(count), '\0');
    const int got = ORVOKeyGet(gt, key, text.data(), 0, count);
    text.resize(got > 0 ? std::strlen(text.c_str()) : 0);
    while (!text.empty() && (text.back() == '|' || text.back() == ' '))
        text.pop_back();
    return text;
}

bool Present(ORVO *gt, int key) { return ORVOKeyInfo(gt, key, nullptr, nullptr) > 0; }

// True when the keys give no system a definition can be made of: a
// projected model (or none) without a projected system, projection or
// coordinate transformation code; a geographic model without a
// geographic system, datum or ellipsoid.
bool KeysDefineNoSystem(ORVO *gt)
{
    const int model = ShortKey(gt, GTModelTypeGeoKey);
    const bool no_projection = Undefined(ShortKey(gt, ProjectedCSTypeGeoKey)) &&
                               Undefined(ShortKey(gt, ProjectionGeoKey)) &&
                               Undefined(ShortKey(gt, ProjCoordTransGeoKey));
    const bool no_geographic = Undefined(ShortKey(gt, GeographicTypeGeoKey)) &&
                               Undefined(ShortKey(gt, GeogGeodeticDatumGeoKey)) &&
                               Undefined(ShortKey(gt, GeogEllipsoidGeoKey)) &&
                               !Present(gt, GeogSemiMajorAxisGeoKey);
    switch (model) {
    case ModelTypeProjected: return no_projection;
    case ModelTypeGeographic: return no_geographic;
    case 0: return no_projection && no_geographic;
    default: return false;
    }
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// The WKT in a citation: an "ESRI PE String = " entry anywhere in it (up
// to the next '|'), or the whole text when it starts as WKT does.  Only
// WKT is handed to PROJ, never a text PROJ would read as a name, a file
// or a pipeline.
std::string WktIn(std::string_view text)
{
    constexpr std::string_view kEsriPe = "ESRI PE String = ";
    if (const size_t at = text.find(kEsriPe); at != std::string_view::npos) {
        text = text.substr(at + kEsriPe.size());
        text = text.substr(0, text.find('|'));
    }
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return "";
    text = text.substr(start);
    static constexpr std::string_view kKeywords[] = {
        "PROJCS[",       "GEOGCS[",   "GEOCCS[",        "COMPD_CS[",     "PROJCRS[",
        "PROJECTEDCRS[", "GEOGCRS[",  "GEOGRAPHICCRS[", "GEODCRS[",      "GEODETICCRS[",
        "COMPOUNDCRS[",  "BOUNDCRS[", "PROJCS(",        "GEOGCS(",       "PROJCRS(",
        "GEOGCRS(",      "GEODCRS(",  "COMPOUNDCRS(",   "PROJECTEDCRS(", "GEOGRAPHICCRS("};
    for (std::string_view keyword : kKeywords)
        if (StartsWith(text, keyword))
            return std::string(text);
    return "";
}

} // namespace

int ShortKey(ORVO *gt, int key)
{
    unsigned short value = 0;
    return ORVOKeyGet(gt, key, &value, 0, 1) == 1 ? value : 0;
}

bool Undefined(int code) { return code == 0 || code == KvUserDefined; }

std::string CitationCrsText(ORVO *gt, int *key)
{
    *key = 0;
    if (!KeysDefineNoSystem(gt))
        return "";
    for (int citation : {PCSCitationGeoKey, GeogCitationGeoKey, GTCitationGeoKey}) {
        std::string wkt = WktIn(TextKey(gt, citation));
        if (!wkt.empty()) {
            *key = citation;
            return wkt;
        }
    }
    return "";
}

bool TiePointZ(ORVO *gt, double *z)
{
    *z = 0.0;
    int count = 0;
    void *values = nullptr;
    if (gt == nullptr || gt->Tif == nullptr ||
        !gt->Methods.GetTag(gt->Tif, ModelTiepointTag, &count, &values))
        return false;
    const bool found = values != nullptr && count >= 6;
    if (found)
        *z = static_cast<const double *>(values)[2 + 3];
    _ORVOFree(values);
    return found;
}

bool ModelCorners(ORVO *gt, TIFF *tif, ORVOProjCorner corners[5])
{
    uint32_t width = 0, height = 0;
    if (tif != nullptr) {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    }
    const double w = width, h = height;
    const double places[5][2] = {{0.0, 0.0}, {0.0, h}, {w, 0.0}, {w, h}, {w / 2.0, h / 2.0}};
    for (int i = 0; i < 5; ++i)
        corners[i] = ORVOProjCorner{places[i][0], places[i][1], 0.0, 0.0, 0, 0.0, 0.0};
    // All five at once: the model tags are read once, not for each point.
    double xs[5], ys[5];
    for (int i = 0; i < 5; ++i) {
        xs[i] = corners[i].pixel;
        ys[i] = corners[i].line;
    }
    if (gt == nullptr || !ORVOImageToPCSArray(gt, 5, xs, ys))
        return false;
    for (int i = 0; i < 5; ++i) {
        corners[i].x = xs[i];
        corners[i].y = ys[i];
    }
    return true;
}

} // namespace orvo::proj
