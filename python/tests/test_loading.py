"""Where the package finds liborvo, and the error that names the places."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys

from conftest import BUILD, PYTHON_DIR


def run_import(package_parent, env_path):
    env = dict(os.environ)
    env.pop("ORVO_LIBRARY_PATH", None)
    if env_path is not None:
        env["ORVO_LIBRARY_PATH"] = env_path
    return subprocess.run(
        [sys.executable, "-c", "import orvo, orvo._lib; print(orvo._lib.library_path)"],
        cwd=package_parent,
        env=env,
        capture_output=True,
        text=True,
    )


def test_a_package_away_from_any_build_names_the_places_it_looked(tmp_path):
    shutil.copytree(PYTHON_DIR / "orvo", tmp_path / "orvo", ignore=shutil.ignore_patterns("lib"))
    missing = tmp_path / "nowhere"
    run = run_import(tmp_path, str(missing))
    assert run.returncode != 0
    message = run.stderr.strip().splitlines()[-1]
    assert message.startswith("ImportError: orvo: cannot find liborvo")
    for place in (
        f"{missing} ($ORVO_LIBRARY_PATH)",
        f"{tmp_path / 'orvo' / 'lib'} (next to the package)",
        "(the build tree)",
        "ORVO_LIBRARY_PATH",
    ):
        assert place in message


def test_orvo_library_path_comes_first(tmp_path):
    shutil.copytree(PYTHON_DIR / "orvo", tmp_path / "orvo", ignore=shutil.ignore_patterns("lib"))
    run = run_import(tmp_path, str(BUILD))
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str(BUILD / "liborvo.so.1")


def test_the_source_tree_finds_its_build_tree():
    run = run_import(PYTHON_DIR, None)
    assert run.returncode == 0, run.stderr
    assert run.stdout.strip() == str((PYTHON_DIR.parent / "build" / "liborvo.so.1"))


def test_a_venv_install_carries_the_libraries_next_to_the_package(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run(
        [sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True
    )
    env = dict(os.environ, ORVO_LIBRARY_PATH=str(BUILD))
    work = tmp_path / "source"
    shutil.copytree(PYTHON_DIR, work, ignore=shutil.ignore_patterns("build", "*.egg-info", "lib"))
    subprocess.run(
        [str(venv / "bin" / "pip"), "install", "-q", "--no-build-isolation", "--no-index", str(work)],
        check=True,
        env=env,
        capture_output=True,
    )
    env.pop("ORVO_LIBRARY_PATH")
    run = subprocess.run(
        [str(venv / "bin" / "python"), "-c", "import orvo._lib as l; print(l.library_path)"],
        cwd=tmp_path,
        env=env,
        capture_output=True,
        text=True,
    )
    assert run.returncode == 0, run.stderr
    installed = run.stdout.strip()
    assert installed.startswith(str(venv)) and installed.endswith("orvo/lib/liborvo.so.1")
