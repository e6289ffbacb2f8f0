# Installation: the three shared libraries (and the driver's cairo devices' module) together in one library directory (the filter
# finds its driver next to itself), the public headers, gemconv, a pkg-config file and a
# CMake package configuration for find_package(im_gem2).
include(CMakePackageConfigHelpers)

set(IMG_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/im_gem2)
install(TARGETS im_gem2 hostutil EXPORT im_gem2Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET qv_unx2)
  install(TARGETS qv_unx2 qv_unx2_cairo LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT im_gem2Targets NAMESPACE im_gem2:: DESTINATION ${IMG_CMAKE_DIR})

configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/im_gem2Config.cmake.in
  ${CMAKE_BINARY_DIR}/im_gem2Config.cmake INSTALL_DESTINATION ${IMG_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/im_gem2ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/im_gem2Config.cmake ${CMAKE_BINARY_DIR}/im_gem2ConfigVersion.cmake
  DESTINATION ${IMG_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that an installation made with
# `cmake --install --prefix DIR`, or moved later, still names its own folders.
file(RELATIVE_PATH IMG_PC_PREFIX_FROM_PCDIR
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" IMG_PC_PREFIX_FROM_PCDIR "${IMG_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/im_gem2.pc.in ${CMAKE_BINARY_DIR}/im_gem2.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/im_gem2.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Everything `cmake --install` installs, in one target: scripts/gemconv builds it, so that an
# installation can follow at once even when the tests and benchmarks were not built.
add_custom_target(installable)
foreach(target im_gem2 hostutil qv_unx2 qv_unx2_cairo gemconv cfbtool)
  if(TARGET ${target})
    add_dependencies(installable ${target})
  endif()
endforeach()
