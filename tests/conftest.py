import os

import pytest

import vorn.standin
from vorn.services.services import Services


@pytest.fixture
def registry():
    """The registry initialised with the stand-in folder; everything it
    brought up is shut down afterwards and the directory restored."""
    cwd = os.getcwd()
    reg = Services()
    if reg.is_initialized:
        reg.deinitialize()
    reg.initialize(vorn.standin.FOLDER)
    try:
        yield reg
    finally:
        os.chdir(cwd)
        try:
            reg.deinitialize()
        finally:
            os.chdir(cwd)


@pytest.fixture(autouse=True)
def _clean_registry():
    """No test starts or ends with services registered by another."""
    yield
    reg = Services()
    if reg.is_initialized or reg._service_list:
        reg.deinitialize()
