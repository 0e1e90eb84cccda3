"""The package's own stand-in native libraries (DllMain.dll, EnvConst.dll, ...)."""
import os

FOLDER = os.path.dirname(os.path.abspath(__file__))
