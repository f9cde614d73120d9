// Preloaded into a real Pd (LD_PRELOAD): counts the allocations that one
// loaded file makes itself, malloc, calloc, realloc and operator new
// whose immediate caller lies in it, and refuses one of them, as a
// machine out of memory would. Linux only.
//
// REFUSE_FILE   the file whose calls count: a path, or the end of one
// REFUSE_AT     the call to refuse, from 1; without it nothing is refused
// REFUSE_LOG    where to write "refused K <kind> <size>" when it refuses,
//               and "calls N" at exit (a crash writes none)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// glibc's own allocator, under the names it exports beside the public ones.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *ptr, std::size_t size);
void *__libc_memalign(std::size_t align, std::size_t size);
}

namespace {

const char *file_name = nullptr;
std::size_t file_len = 0;
long refuse_at = 0;
const char *log_name = nullptr;
std::atomic<long> calls{0};

// Set while this file asks dladdr, which must not count itself.
__attribute__((tls_model("initial-exec"))) thread_local bool asking = false;

bool in_file(const void *caller) {
    if (!file_name || asking)
        return false;
    asking = true;
    Dl_info info;
    const bool found = dladdr(caller, &info) != 0 && info.dli_fname;
    asking = false;
    if (!found)
        return false;
    const std::size_t len = std::strlen(info.dli_fname);
    return len >= file_len && std::strcmp(info.dli_fname + len - file_len, file_name) == 0;
}

// One line onto the log, by system calls only: this may run inside
// malloc, and before a crash.
void log_line(const char *line) {
    if (!log_name)
        return;
    const int fd = open(log_name, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    const ssize_t written = write(fd, line, std::strlen(line));
    static_cast<void>(written);
    close(fd);
}

// Whether this call, from caller, is the one to refuse.
bool refuse(const void *caller, const char *kind, std::size_t size) {
    if (!in_file(caller))
        return false;
    const long k = ++calls;
    if (k != refuse_at)
        return false;
    char line[80];
    std::snprintf(line, sizeof line, "refused %ld %s %zu\n", k, kind, size);
    log_line(line);
    return true;
}

void report() {
    char line[40];
    std::snprintf(line, sizeof line, "calls %ld\n", calls.load());
    log_line(line);
}

__attribute__((constructor)) void start() {
    file_name = std::getenv("REFUSE_FILE");
    file_len = file_name ? std::strlen(file_name) : 0;
    if (file_len == 0)
        file_name = nullptr;
    log_name = std::getenv("REFUSE_LOG");
    const char *at = std::getenv("REFUSE_AT");
    refuse_at = at ? std::strtol(at, nullptr, 10) : 0;
    std::atexit(report);
}

void *allocate(std::size_t size, const void *caller, const char *kind) {
    if (refuse(caller, kind, size))
        throw std::bad_alloc();
    if (void *p = __libc_malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *allocate(std::size_t size, std::align_val_t align, const void *caller, const char *kind) {
    if (refuse(caller, kind, size))
        throw std::bad_alloc();
    if (void *p = __libc_memalign(static_cast<std::size_t>(align), size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

#define CALLER __builtin_return_address(0)
#define EXPORT extern "C" __attribute__((visibility("default")))
#define EXPORT_CXX __attribute__((visibility("default")))

EXPORT void *malloc(std::size_t size) {
    return refuse(CALLER, "malloc", size) ? nullptr : __libc_malloc(size);
}

EXPORT void *calloc(std::size_t count, std::size_t size) {
    return refuse(CALLER, "calloc", count * size) ? nullptr : __libc_calloc(count, size);
}

EXPORT void *realloc(void *ptr, std::size_t size) {
    return refuse(CALLER, "realloc", size) ? nullptr : __libc_realloc(ptr, size);
}

EXPORT_CXX void *operator new(std::size_t size) { return allocate(size, CALLER, "new"); }
EXPORT_CXX void *operator new[](std::size_t size) { return allocate(size, CALLER, "new[]"); }
EXPORT_CXX void *operator new(std::size_t size, std::align_val_t align) {
    return allocate(size, align, CALLER, "new");
}
EXPORT_CXX void *operator new[](std::size_t size, std::align_val_t align) {
    return allocate(size, align, CALLER, "new[]");
}
EXPORT_CXX void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return refuse(CALLER, "new", size) ? nullptr : __libc_malloc(size ? size : 1);
}
EXPORT_CXX void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return refuse(CALLER, "new[]", size) ? nullptr : __libc_malloc(size ? size : 1);
}
