# Cross build of the x86_64 slice of the macOS plug-in.
set(VANTO_DARWIN_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/darwin.cmake)
