"""A short tour of vorn: point the registry at the native libraries, bring
the root library up, look at it, and shut everything down."""
import vorn.standin
from vorn.services.root_library_service import DllMainService
from vorn.services.services import Services


def main():
    # The folder of the native libraries; here the package's own stand-ins.
    Services().initialize(vorn.standin.FOLDER)
    try:
        root = DllMainService()  # loads DllMain.dll and registers the service
        print("root library handle:", hex(root.apptr))
        print("root library info:  ", root.DllMainGetInfo())
    finally:
        Services().deinitialize()  # every service, last registered first


if __name__ == "__main__":
    main()
