// The coordinate system of a definition as text for other programs: its
// PROJ.4 string, and PROJ's reading of it (WKT2, PROJJSON, and the
// operation to longitude/latitude of its own geographic system) through
// the PROJ bridge, which loads PROJ when first needed.
#ifndef ORVO_TOOLS_CRS_TEXT_H
#define ORVO_TOOLS_CRS_TEXT_H

#include <memory>
#include <string>

#include "crs_handle.h"
#include "orvo.h"

namespace orvo::tools {

// The exact PROJ.4 string (ORVOGetExactProj4Defn) of gt's keys, without its
// trailing blank ("" when none was made).  Every PROJ.4 string that the
// JSON, WKT and longitude/latitude outputs use comes from here.
std::string Proj4String(ORVO *gt);
// The same string with the definition it came from (ORVOGetDefn's), both
// from one normalization of the keys.
std::string DefinitionAndProj4(ORVO *gt, ORVODefn *defn);

// The key (PCSCitationGeoKey, GeogCitationGeoKey or GTCitationGeoKey)
// whose text holds the system when the keys define none of their own, as
// ORVOProjCitationCRSKey gives it, without loading the bridge; 0 when
// none does.
int CitationCrsKey(ORVO *gt);

// A coordinate system as PROJ read it.  Entries live until the process
// ends, so files of one system ask PROJ once.
struct ProjCrs {
    CrsPtr crs;          // null when PROJ could read neither source
    std::string source;  // "EPSG:CODE" or the PROJ.4 string it came from
    std::string problem; // why crs is null
};

// PROJ's coordinate system for a definition: from its EPSG code when it
// names one that PROJ knows, else from its PROJ.4 string, in the
// definition's units.
const ProjCrs &CrsOfDefinition(const ORVODefn &defn, const std::string &proj4);

// The whole system of gt's keys (ORVOProjCRSOfKeys): the system kept in a
// citation when the keys define none, else that of the definition, with
// the keys' vertical system as a compound.
const ProjCrs &CrsOfKeys(ORVO *gt, const ORVODefn &defn, const std::string &proj4);

// The notes on standard error about the system of gt's keys: that it
// is taken from a citation, that its vertical system is left out.
void NoteSystemOfKeys(const std::string &where, ORVO *gt, const ProjCrs &crs);

// The PROJ.4 line of gt's keys: proj4, or the bridge's string for a
// system taken from a citation or a geocentric code.  PROJ is loaded
// only for those.
std::string Proj4Line(ORVO *gt, const ORVODefn &defn, const std::string &proj4);

enum class CrsFormat { Wkt, ProjJson };

// orvoinfo --wkt / --projjson of the chosen directories of a file, or of
// an EPSG:CODE argument.  With `named` (several arguments) or a walk over
// all directories, each WKT text follows a line naming its file (and
// directory) or code, and each PROJJSON object is wrapped in one that
// names them: {"file": ..., "directory": N, "projjson": {...}}.
struct DirectoryChoice;
int PrintCrsOfFile(const std::string &path, const DirectoryChoice &choice, CrsFormat format,
                   bool named);
int PrintCrsOfCode(int code, CrsFormat format, bool named);

} // namespace orvo::tools

#endif
