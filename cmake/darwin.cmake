# Cross build of one slice of the macOS plug-in with Debian's clang and
# ld64.lld, without Apple's SDK, for the processor VANTO_DARWIN_ARCH
# (x86_64 or arm64) that the including toolchain file sets.
# The C headers are glibc's but for the few that differ on Darwin
# (cmake/darwin/include); the C++ library is LLVM's libc++, the one macOS
# has; the system's libraries are text stubs (cmake/darwin/*.tbd).
set(CMAKE_SYSTEM_NAME Darwin)
if(NOT VANTO_DARWIN_ARCH MATCHES "^(x86_64|arm64)$")
  message(FATAL_ERROR "VANTO_DARWIN_ARCH is x86_64 or arm64, not '${VANTO_DARWIN_ARCH}'")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VANTO_DARWIN_ARCH})
# No program is linked for Darwin: the compiler checks build libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The oldest macOS whose C++ library is libc++ (10.9), and the first on
# arm64 (11).
if(VANTO_DARWIN_ARCH STREQUAL x86_64)
  set(target x86_64-apple-macos10.9)
  set(glibc /usr/include/x86_64-linux-gnu)
else()
  set(target arm64-apple-macos11)
  set(glibc /usr/aarch64-linux-gnu/include)
endif()
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${target})
set(CMAKE_CXX_COMPILER_TARGET ${target})
find_program(CMAKE_LIPO NAMES llvm-lipo-14 llvm-lipo REQUIRED)
find_program(CMAKE_STRIP NAMES llvm-strip-14 llvm-strip REQUIRED)
find_program(CMAKE_NM NAMES llvm-nm-14 llvm-nm REQUIRED)
find_program(CMAKE_OBJDUMP NAMES llvm-objdump-14 llvm-objdump REQUIRED)
find_program(VANTO_LD64 NAMES ld64.lld-14 ld64.lld REQUIRED)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)
set(CMAKE_OSX_ARCHITECTURES ${VANTO_DARWIN_ARCH} CACHE STRING "" FORCE)

set(darwin ${CMAKE_CURRENT_LIST_DIR}/darwin)
# libc++'s headers first (they include_next the C ones), then the Darwin
# C headers, then glibc's of the same processor (which the compiler
# searches for no Linux target here). Clang's Darwin targets define
# __nonnull as a nullability word, which glibc's headers define as an
# attribute unless it is defined. Darwin's headers declare all of POSIX
# by default; glibc's under _GNU_SOURCE, which compilers for Linux define
# for C++.
set(c_includes "-U__nonnull -D_GNU_SOURCE -isystem ${darwin}/include -isystem ${glibc}")
set(includes "-stdlib=libc++ -nostdinc++ -isystem /usr/lib/llvm-14/include/c++/v1 ${c_includes}")
set(CMAKE_C_FLAGS_INIT "${c_includes}")
set(CMAKE_CXX_FLAGS_INIT "${includes}")
# Clang asks for the standard stubs by name (-lSystem, -lc++): ours come
# first on the path. The linker version is ld64's first with
# -platform_version, which lld takes and clang passes only from there on.
# The C++ include options are of no use there.
set(link "--ld-path=${VANTO_LD64} -mlinker-version=520 -L${darwin} -Wno-unused-command-line-argument")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
