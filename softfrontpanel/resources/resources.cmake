# The counter panel's compiled-in resources: the card picture of the splash screen, drawn by
# scripts/make-artwork.py. The target form registers the collection in every program that links
# the static library.
set(QX4716FP_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
qt_add_resources(qx4716fp_core qx4716fp_resources
    PREFIX "/"
    BASE ${QX4716FP_RESOURCE_DIR}
    OPTIONS --format-version 1 --compress-algo zlib
    FILES ${QX4716FP_RESOURCE_DIR}/qx4716fp_splash.png
)
