# The Debian packages, made by CPack's DEB generator from the install components
# (tools/package.sh, `./run package`):
#
#   package         component  holds
#   kelbapi1.4.0    kelbapi    kelbapi.so.1.4.0 (the package is named by the soname)
#   keldata         keldata    keldata.so.
#   kelpkg-dev      dev        headers, lib*.so links, pkg-config files, CMake packages
#   bioscli         bioscli    bioscli and bioscli(8)
#   pkgbuild        pkgbuild   pkgbuild, pkgbuild(1) and pkgstub.exe
#
# Each package carries the version of what it holds (cmake/KebVersions.cmake), so cpack
# packs one component per run (-D CPACK_COMPONENTS_ALL=COMPONENT) and the project file
# below picks that component's version. The packages are meant for the prefix /usr; a
# tree configured with KEB_PACKAGING=ON adds each package's copyright and changelog and
# leaves bioscli without a run path (the libraries lie in the system's library folder).
include_guard(GLOBAL)
include(GNUInstallDirs)

option(KEB_PACKAGING "Configure for the Debian packages (prefix /usr; see tools/package.sh)" OFF)

set(KEB_MAINTAINER "kelpkg maintainers <maintainers@users.noreply.c-seed-e9f43282.example>")
set(KEB_DEB_COMPONENTS kelbapi keldata dev bioscli pkgbuild)
set(KEB_DEB_kelbapi_NAME kelbapi1.4.0)
set(KEB_DEB_kelbapi_VERSION ${KEB_KELBAPI_VERSION})
set(KEB_DEB_keldata_NAME keldata)
set(KEB_DEB_keldata_VERSION ${KEB_KELDATA_VERSION})
set(KEB_DEB_dev_NAME kelpkg-dev)
set(KEB_DEB_dev_VERSION ${KEB_VERSION})
set(KEB_DEB_bioscli_NAME bioscli)
set(KEB_DEB_bioscli_VERSION ${KEB_BIOSCLI_VERSION})
set(KEB_DEB_pkgbuild_NAME pkgbuild)
set(KEB_DEB_pkgbuild_VERSION ${KEB_PKGBUILD_VERSION})
set(kelbapi_needs "${KEB_DEB_kelbapi_NAME} (= ${KEB_KELBAPI_VERSION})")
set(keldata_needs "${KEB_DEB_keldata_NAME} (= ${KEB_KELDATA_VERSION})")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelpkg)
set(CPACK_PACKAGE_VENDOR "kelpkg")
set(CPACK_PACKAGE_CONTACT "${KEB_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${KEB_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KEB_DEB_COMPONENTS})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/debs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from dpkg-shlibdeps; our own libraries are found in the build tree, and the
# dependencies on them are written below (keldata is loaded with dlopen, which
# dpkg-shlibdeps cannot see).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/libs/biosapi ${CMAKE_BINARY_DIR}/libs/biosdata)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

foreach(component ${KEB_DEB_COMPONENTS})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${KEB_DEB_${component}_NAME})
endforeach()
set(CPACK_DEBIAN_KELBAPI_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_KELDATA_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_BIOSCLI_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PKGBUILD_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${kelbapi_needs}, ${keldata_needs}")
set(CPACK_DEBIAN_BIOSCLI_PACKAGE_DEPENDS "${kelbapi_needs}, ${keldata_needs}")

set(CPACK_COMPONENT_KELBAPI_DESCRIPTION "BIOS services for server-management programs
kelbapi gives management programs the services of the BIOS through its kernel
driver: flash and NVRAM images, NVRAM tokens and defaults, the boot order, OEM
data, the TXT status and the power-off management intervals.")
set(CPACK_COMPONENT_KELDATA_DESCRIPTION "BIOS data area, SMBIOS structures and firmware tables by id
keldata reads the BIOS data area through its kernel driver and the SMBIOS
structures of the machine, finds the firmware tables in them and hands them to
management programs by object id.")
set(CPACK_COMPONENT_DEV_DESCRIPTION "development files of kelbapi and keldata
Headers, pkg-config files (kelbapi.pc, keldata.pc) and CMake packages
(find_package gives the targets kelpkg::kelbapi and kelpkg::keldata) for
building programs against the two BIOS libraries.")
set(CPACK_COMPONENT_BIOSCLI_DESCRIPTION "command-line client of the BIOS libraries
bioscli reads and sets the BIOS services through kelbapi and reads the BIOS
data area and SMBIOS structures through keldata, as text or as JSON.")
set(CPACK_COMPONENT_PKGBUILD_DESCRIPTION "builder of self-extracting Windows setup packages
pkgbuild packs a folder behind the Windows setup stub pkgstub.exe (included),
inspects and verifies packages, and writes the update feeds that the packages'
automatic-update agents fetch.")

# The components, one a line, for tools/package.sh.
list(JOIN KEB_DEB_COMPONENTS "\n" components_text)
file(WRITE ${CMAKE_BINARY_DIR}/debian-components "${components_text}\n")

# cpack reads this file before each run; it gives the packed component its version.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/KebCPackVersion.cmake)
set(versions_text "")
foreach(component ${KEB_DEB_COMPONENTS})
  string(APPEND versions_text "set(KEB_DEB_${component}_VERSION ${KEB_DEB_${component}_VERSION})\n")
endforeach()
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "# Written by cmake/KebPackaging.cmake: each package has the version of what it holds.
${versions_text}list(LENGTH CPACK_COMPONENTS_ALL keb_count)
if(NOT keb_count EQUAL 1)
  message(FATAL_ERROR \"each package has a version of its own: pack one component per run, \"
                      \"e.g. cpack -D CPACK_COMPONENTS_ALL=kelbapi (tools/package.sh packs them all)\")
endif()
set(CPACK_PACKAGE_VERSION \${KEB_DEB_\${CPACK_COMPONENTS_ALL}_VERSION})
set(CPACK_DEBIAN_PACKAGE_VERSION \${CPACK_PACKAGE_VERSION})
# The shlibs format cannot state keldata.so., whose soname has no version after
# \".so.\": its symbols file declares it (see the lintian override).
if(CPACK_COMPONENTS_ALL STREQUAL \"keldata\")
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
endif()
")

if(KEB_PACKAGING)
  # Debian's copyright file and changelog for every package (a native package: the
  # changelog is changelog.gz). The dates honour SOURCE_DATE_EPOCH.
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP KEB_COPYRIGHT_YEAR "%Y" UTC)
  foreach(component ${KEB_DEB_COMPONENTS})
    set(name ${KEB_DEB_${component}_NAME})
    set(doc ${CMAKE_BINARY_DIR}/debian-doc/${name})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${doc}/copyright @ONLY)
    file(WRITE ${doc}/changelog "${name} (${KEB_DEB_${component}_VERSION}) unstable; urgency=medium

  * Release ${KEB_DEB_${component}_VERSION}.

 -- ${KEB_MAINTAINER}  ${date}
")
    execute_process(COMMAND gzip -9 -n -f ${doc}/changelog RESULT_VARIABLE gzipped)
    if(NOT gzipped EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${doc}/changelog")
    endif()
    install(FILES ${doc}/copyright ${doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${name}
            COMPONENT ${component})
  endforeach()
  set_target_properties(bioscli PROPERTIES INSTALL_RPATH "")

  # The runtime libraries: the ldconfig trigger and a symbols file (dpkg-gensymbols over
  # the built library), from which dpkg-shlibdeps computes the dependencies of the
  # programs that link them.
  find_program(KEB_DPKG_GENSYMBOLS dpkg-gensymbols REQUIRED)
  foreach(component kelbapi keldata)
    string(TOUPPER ${component} upper)
    set(control ${CMAKE_BINARY_DIR}/debian-control/${component})
    file(WRITE ${control}/triggers "activate-noawait ldconfig\n")
    add_custom_command(OUTPUT ${control}/symbols
      COMMAND ${KEB_DPKG_GENSYMBOLS} -p${KEB_DEB_${component}_NAME} -v${KEB_DEB_${component}_VERSION}
              -e$<TARGET_FILE:${component}> -O${control}/symbols -q
      COMMAND sed -i "1a * Build-Depends-Package: ${KEB_DEB_dev_NAME}" ${control}/symbols
      DEPENDS ${component}
      COMMENT "Listing the symbols of ${component} for its package")
    add_custom_target(${component}_debian_symbols ALL DEPENDS ${control}/symbols)
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${control}/triggers ${control}/symbols)
  endforeach()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/keldata.lintian-overrides.in
                 ${CMAKE_BINARY_DIR}/debian-control/keldata/lintian-overrides @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/debian-control/keldata/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME keldata COMPONENT keldata)
endif()

include(CPack)
