# Cross build of the arm64 slice of the macOS plug-in.
set(VANTO_DARWIN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/darwin.cmake)
