"""orvo: GeoTIFF georeferencing for Python, over liborvo's C interface.

Read a file's GeoKeys, model tags, normalized coordinate system, exact
PROJ.4 string and ``pyproj.CRS``; convert pixel and model coordinates
(vectorized over numpy arrays); write the GeoTIFF tags of a system with
tifffile (:func:`extratags`); and catalogue many files in threads or on a
Dask cluster (:func:`catalog`).

Every call into the library runs with the GIL released.
"""

from ._geotiff import Error, GeoTIFF, open
from ._catalog import catalog
from ._extratags import extratags

__all__ = ["Error", "GeoTIFF", "open", "catalog", "extratags"]
__version__ = "1.0.0"
