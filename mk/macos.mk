# The compiler of the macOS slices.
#   make test-linux-clang  the Linux build by clang (preset linux-clang):
#                          the unit, layer and differential tests, which
#                          run every floating-point mode of this machine,
#                          so that clang's code is checked where it can
#                          run (in make check)
# The macOS plug-in itself is a row of the platform table (preset macos).
# The clang build names two warnings GCC does not give of code that
# stays: va_start after a t_atomtype, as Pd's class_new is declared
# (-Wvarargs), and the fields of a test class that one of its builds
# leaves unread (-Wunused-private-field, kept a warning).
CHECKS += test-linux-clang

.PHONY: build-linux-clang test-linux-clang
build-linux-clang: build/linux-clang/CMakeCache.txt
	cmake --build --preset linux-clang -j $(JOBS)

test-linux-clang: build-linux-clang
	ctest --preset linux-clang -j $(JOBS)
