# The maker's platform libraries installed on this machine, in place of the simulated ones.
# Names and locations are settings; the program's code is the same for both platforms.
set(QX_DRIVER_LIBRARY_NAME "qx4716_64" CACHE STRING "Name of the card's instrument driver library")
set(QX_CARRIER_LIBRARY_NAME "qx2150_64" CACHE STRING "Name of the carrier library")
set(QX_VISA_LIBRARY_NAME "visa" CACHE STRING "Name of the VISA library (visa64 on Windows)")
set(QX_PLATFORM_LIBRARY_DIRS "" CACHE PATH "Folders searched first for the platform libraries")

foreach(kind DRIVER CARRIER VISA)
    find_library(QX_${kind}_LIBRARY NAMES ${QX_${kind}_LIBRARY_NAME}
                 HINTS ${QX_PLATFORM_LIBRARY_DIRS})
    if(NOT QX_${kind}_LIBRARY)
        message(FATAL_ERROR "Platform library ${QX_${kind}_LIBRARY_NAME} not found; "
                            "set QX_PLATFORM_LIBRARY_DIRS or QX_${kind}_LIBRARY")
    endif()
endforeach()

add_library(qx_platform INTERFACE)
target_link_libraries(qx_platform INTERFACE qx_interfaces ${QX_DRIVER_LIBRARY}
                      ${QX_CARRIER_LIBRARY} ${QX_VISA_LIBRARY})
