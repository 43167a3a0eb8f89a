"""Runs setuptools with its scratch folders outside the source tree, so that
`pip install ./python` leaves the tree as it found it. The metadata is in
pyproject.toml."""

import atexit
import os
import shutil
import tempfile

from setuptools import setup

scratch = tempfile.mkdtemp(prefix="vellineutils-build-")
atexit.register(shutil.rmtree, scratch, True)
setup(options={"build": {"build_base": os.path.join(scratch, "build")},
               "egg_info": {"egg_base": scratch},
               "bdist_wheel": {"bdist_dir": os.path.join(scratch, "bdist")}})
