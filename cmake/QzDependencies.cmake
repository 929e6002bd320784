# Locates the Debian packages the driver builds against (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost REQUIRED COMPONENTS iostreams)
find_package(nlohmann_json REQUIRED)

pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(APRUTIL REQUIRED IMPORTED_TARGET apr-util-1)
pkg_check_modules(APR REQUIRED IMPORTED_TARGET apr-1)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)

# CUPS's ServerBin (filters are installed under it) and data folder.
find_program(CUPS_CONFIG cups-config REQUIRED)
execute_process(COMMAND ${CUPS_CONFIG} --serverbin OUTPUT_VARIABLE QZ_CUPS_SERVERBIN
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CUPS_CONFIG} --datadir OUTPUT_VARIABLE QZ_CUPS_DATADIR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# CUPS's own folders stay where CUPS looks, whatever the install prefix (as every CUPS driver
# package installs): the filters under ServerBin/filter, the PPDs in its model folder, where
# lpinfo -m and lpadmin -m find them. DESTDIR applies to both.
set(QZ_CUPS_FILTER_DIR "${QZ_CUPS_SERVERBIN}/filter" CACHE PATH "Folder of the installed CUPS filters")
set(QZ_CUPS_MODEL_DIR "${QZ_CUPS_DATADIR}/model/quorvane" CACHE PATH "Folder of the installed PPDs")
# Debian's libcups2-dev ships no pkg-config file; cups-config gives the flags.
execute_process(COMMAND ${CUPS_CONFIG} --libs OUTPUT_VARIABLE _cups_libs
                OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(_cups_libs UNIX_COMMAND "${_cups_libs}")
add_library(qz_cups INTERFACE)
target_link_libraries(qz_cups INTERFACE ${_cups_libs})
add_library(Qz::cups ALIAS qz_cups)

if(QZ_TESTS AND NOT QZ_FUZZ)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
