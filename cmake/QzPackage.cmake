# The Debian package of the driver, built by CPack from the install rules: `cpack -G DEB` in a
# build configured with the package's prefix (scripts/package does both). The filters and PPDs
# go where CUPS looks (absolute folders), so CPack installs under DESTDIR to keep them.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvane-driver")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_CONTACT "Quorvane driver team <driver@quorvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "CUPS driver of the Quorvane production colour printers with finishing equipment")
set(CPACK_PACKAGE_DESCRIPTION "CUPS filters (jobenvelope, capsquery), the queueprobe set-up \
tool, the PPD of the reference printer and the printer's definition files.")
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
# Shared libraries come from dpkg-shlibdeps; the filters run under the scheduler and pstops.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cups-daemon, cups-client, cups-core-drivers")
set(CPACK_STRIP_FILES ON)
include(CPack)
