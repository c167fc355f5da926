include(cmake/core_sources.cmake)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(ZLIB REQUIRED)

add_library(vantrel_core STATIC ${VANTREL_CORE_SOURCES} platform/posix/binary_file_posix.cpp
  platform/posix/mapped_file_posix.cpp platform/posix/swallowed_errors_posix.cpp platform/posix/random_bytes_posix.cpp
  shared/bridge/bridge_services_posix.cpp shared/package/program_image_posix.cpp platform/posix/private_folder.cpp
  shared/hosting/child_instance_posix.cpp)
# libsodium: an update's signature and hash checks.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(vantrel_core PUBLIC PkgConfig::LIBZIP ZLIB::ZLIB PkgConfig::SODIUM)

add_subdirectory(tools/pack)
if(VANTREL_FUZZ)
  add_subdirectory(tests/fuzz)
  return()
endif()
add_subdirectory(engines/standin)
add_subdirectory(engines/webkitgtk)
add_subdirectory(runtime/linux)

enable_testing()
find_package(GTest REQUIRED)
add_subdirectory(tests/unit)
add_subdirectory(tests/webkitgtk)

add_subdirectory(bench)
