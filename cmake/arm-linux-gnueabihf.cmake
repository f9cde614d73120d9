# Cross build of the Linux armhf plug-in with Debian's cross g++, for
# Debian's armhf baseline: ARMv7-A, VFPv3 with 16 double registers, hard
# float, no NEON (said outright, whatever the compiler's defaults).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Tests run under qemu's user mode as a Cortex-R5F: VFPv3-D16 and no NEON,
# so an instruction beyond the baseline stops the test with SIGILL.
set(CMAKE_CROSSCOMPILING_EMULATOR env QEMU_CPU=cortex-r5f qemu-arm -L /usr/arm-linux-gnueabihf)
