# The two Linux libraries as shared objects, and how they are installed.
# The helper's folder is set in every directory that includes this file (the
# guard below stops a second reading, and the variable is a directory's own).
set(KEB_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# keb_shared_library(TARGET SONAME name VERSION x.y.z DESCRIPTION text
#                    EXPORTS file HEADERS header... WHOLE archive...)
#
# Makes the shared library TARGET (already added with add_library(TARGET SHARED ...))
# a deliverable:
#  - its file name is its soname (e.g. kelbapi.so.1.4.0), so the loader finds it by
#    the name programs record; `lib<TARGET>.so` beside it lets them link with -l<TARGET>;
#  - the archives in WHOLE (frame, support library) are linked in whole, ahead of
#    the library's own objects: every exported support class is present, and their
#    globals (g_trc) are built before the library's facade and destroyed after it;
#  - only the C names listed in EXPORTS (one a line, # comments) and the support
#    and frame classes are exported (cmake/keb_exports.map.in), and references
#    inside the library bind to its own definitions (-Bsymbolic), so two libraries
#    in one process keep their own globals;
#  - `cmake --install` puts the library, HEADERS (under include/TARGET), a
#    pkg-config file TARGET.pc and a CMake package (lib/cmake/TARGET: find_package
#    gives the imported target kelpkg::TARGET, with a version file) under the prefix;
#    the library is the install component TARGET, everything else "dev" (the Debian
#    packages, cmake/KebPackaging.cmake).
function(keb_shared_library target)
  cmake_parse_arguments(ARG "" "SONAME;VERSION;DESCRIPTION;EXPORTS" "HEADERS;WHOLE" ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${ARG_SONAME}" SUFFIX "" NO_SONAME ON)

  file(STRINGS ${ARG_EXPORTS} names REGEX "^[A-Za-z_]")
  list(JOIN names ";\n    " KEB_MAP_C_NAMES)
  set(KEB_MAP_LIBRARY ${target})
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  configure_file(${KEB_CMAKE_DIR}/keb_exports.map.in ${map} @ONLY)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map} ${ARG_EXPORTS})

  set(whole "")
  foreach(lib ${ARG_WHOLE})
    string(APPEND whole " $<TARGET_FILE:${lib}>")
  endforeach()
  # Link options come before the objects on the link line.
  target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive${whole} -Wl,--no-whole-archive"
                      "LINKER:-soname,${ARG_SONAME}" "LINKER:--version-script=${map}"
                      "LINKER:-Bsymbolic" "LINKER:--no-undefined")
  target_link_libraries(${target} PRIVATE ${ARG_WHOLE})

  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${target})
  install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target} COMPONENT dev)
  # Where the library goes, for the .pc file (relative to its prefix) and for
  # the install script (under the prefix given to cmake --install).
  foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
      set(KEB_PC_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
      set(KEB_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
  endforeach()
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(KEB_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  else()
    set(KEB_LIBDIR "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  set(KEB_TARGET ${target})
  set(KEB_SONAME ${ARG_SONAME})
  set(KEB_VERSION ${ARG_VERSION})
  set(KEB_DESCRIPTION ${ARG_DESCRIPTION})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_install.cmake)
  configure_file(${KEB_CMAKE_DIR}/keb_install_library.cmake.in ${script} @ONLY)
  install(SCRIPT ${script} COMPONENT dev)

  # The CMake package: the config file finds the library and headers relative to
  # itself; the version file accepts requests of the same major version.
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  set(KEB_CONFIG_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(KEB_CONFIG_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${target})
  list(GET ARG_HEADERS 0 first_header)
  get_filename_component(KEB_HEADER ${first_header} NAME)
  configure_package_config_file(${KEB_CMAKE_DIR}/keblibConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
    INSTALL_DESTINATION ${package_dir}
    PATH_VARS KEB_CONFIG_LIBDIR KEB_CONFIG_INCLUDEDIR)
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    VERSION ${ARG_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
          DESTINATION ${package_dir} COMPONENT dev)
endfunction()
