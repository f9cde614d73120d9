# The macOS plug-in, one universal file of two builds: each slice is a
# cross build of this project of its own (cmake/darwin-<arch>.cmake, the
# plug-in alone), in <tree>/slice-<arch>, made again on each build of
# this tree; llvm-lipo joins them into bin/tirovane~.d_fat, and
# strip/tirovane~.d_fat is that file without its debug map, which make
# install and make deken take. This tree's own compiler builds the
# programs that check it (tests/macos).
include(ExternalProject)
find_program(VANTO_LIPO NAMES llvm-lipo-14 llvm-lipo REQUIRED)
find_program(VANTO_MACHO_STRIP NAMES llvm-strip-14 llvm-strip REQUIRED)
set(VANTO_DARWIN_ARCHS x86_64 arm64)
set(VANTO_PLUGIN_SUFFIX .d_fat)
set(fat_name tirovane~${VANTO_PLUGIN_SUFFIX})
set(slices)
foreach(arch IN LISTS VANTO_DARWIN_ARCHS)
  set(dir ${CMAKE_BINARY_DIR}/slice-${arch})
  ExternalProject_Add(slice_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/darwin-${arch}.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DVANTO_TESTS=OFF -DVANTO_WERROR=${VANTO_WERROR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${dir}/bin/${fat_name})
  list(APPEND slices ${dir}/bin/${fat_name})
  set(VANTO_SLICE_${arch} ${dir}/bin/${fat_name})
endforeach()
set(VANTO_FAT_PLUGIN ${CMAKE_BINARY_DIR}/bin/${fat_name})
set(VANTO_FAT_SHIPPED ${CMAKE_BINARY_DIR}/strip/${fat_name})
# llvm-strip keeps the arm64 slice's signature valid (it signs it again);
# tests/macos checks that it does.
add_custom_command(OUTPUT ${VANTO_FAT_PLUGIN} ${VANTO_FAT_SHIPPED}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin ${CMAKE_BINARY_DIR}/strip
  COMMAND ${VANTO_LIPO} -create ${slices} -output ${VANTO_FAT_PLUGIN}
  COMMAND ${VANTO_MACHO_STRIP} ${VANTO_FAT_PLUGIN} -o ${VANTO_FAT_SHIPPED}
  DEPENDS ${slices} slice_x86_64 slice_arm64 VERBATIM)
add_custom_target(tirovane_plugin ALL DEPENDS ${VANTO_FAT_PLUGIN} ${VANTO_FAT_SHIPPED})
install(FILES ${VANTO_FAT_SHIPPED} DESTINATION . COMPONENT plugin
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
  WORLD_EXECUTE)

if(VANTO_TESTS)
  enable_testing()
  add_subdirectory(tests/macos)
endif()
