"""Builds the orvo package with the libraries it binds copied into it
(orvo/lib), so an installed package finds them next to itself.  They are
taken from $ORVO_LIBRARY_PATH when set, else from the build tree (../build);
without them the package still installs and finds the libraries at import
time in $ORVO_LIBRARY_PATH or an installed prefix."""

import glob
import os
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
PATTERNS = ("liborvo.so.*", "liborvo_proj.so.*")


def library_directories():
    env = os.environ.get("ORVO_LIBRARY_PATH", "")
    places = [p for p in env.split(os.pathsep) if p]
    return places or [os.path.join(HERE, "..", "build"), os.path.join(HERE, "..", "build", "proj")]


class BuildWithLibraries(build_py):
    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "orvo", "lib")
        for directory in library_directories():
            for pattern in PATTERNS:
                for path in sorted(glob.glob(os.path.join(directory, pattern))):
                    if os.path.isfile(path) and not os.path.islink(path):
                        # Copied once, under its SONAME (liborvo.so.1),
                        # the name the package and the loader look for.
                        stem, version = os.path.basename(path).split(".so.", 1)
                        os.makedirs(target, exist_ok=True)
                        shutil.copy2(path, os.path.join(target, f"{stem}.so.{version.split('.')[0]}"))


setup(cmdclass={"build_py": BuildWithLibraries})
