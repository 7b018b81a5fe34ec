# The common library's compiled-in resources: splash background, About banner, logos and the
# licence of the linked Qt. The pictures are drawn by scripts/make-artwork.py. The target form of
# qt_add_resources makes every program linking the static library register the collection.

# The licence text is the system's copy of the licence of the Qt we link, copied into the build
# folder when configuring (not kept in the repository) and compiled in under a fixed name.
if(NOT EXISTS "${SFP_QT_LICENSE_FILE}")
    message(FATAL_ERROR "Qt licence text not found: ${SFP_QT_LICENSE_FILE} "
                        "(set SFP_QT_LICENSE_FILE to the licence of the Qt libraries)")
endif()
set(QX2150FP_LICENSE_COPY ${CMAKE_CURRENT_BINARY_DIR}/resources/qt-lgpl-license.txt)
configure_file(${SFP_QT_LICENSE_FILE} ${QX2150FP_LICENSE_COPY} COPYONLY)
set_source_files_properties(${QX2150FP_LICENSE_COPY} PROPERTIES
                            QT_RESOURCE_ALIAS qt-lgpl-license.txt)

set(QX2150FP_RESOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
# Format version 1 with zlib; the flat-coloured BMPs always shrink, so they are stored compressed.
qt_add_resources(qx2150fp qx2150fp_resources
    PREFIX "/"
    BASE ${QX2150FP_RESOURCE_DIR}
    OPTIONS --format-version 1 --compress-algo zlib --compress 9 --threshold 0
    FILES
        ${QX2150FP_RESOURCE_DIR}/fp_splash.png
        ${QX2150FP_RESOURCE_DIR}/about.png
        ${QX2150FP_RESOURCE_DIR}/quarnel-logo.bmp
        ${QX2150FP_RESOURCE_DIR}/vxi-logo.bmp
        ${QX2150FP_RESOURCE_DIR}/lxi-logo.bmp
        ${QX2150FP_LICENSE_COPY}
)
