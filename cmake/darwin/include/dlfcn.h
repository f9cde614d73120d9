/* The dynamic loader's interface as Darwin has it: its pseudo-handles
   differ from glibc's (RTLD_DEFAULT is 0 there), and a look-up through
   glibc's value would find nothing. */
#ifndef DARWIN_DLFCN_H
#define DARWIN_DLFCN_H

#ifdef __cplusplus
extern "C" {
#endif

#define RTLD_LAZY 0x1
#define RTLD_NOW 0x2
#define RTLD_LOCAL 0x4
#define RTLD_GLOBAL 0x8

#define RTLD_NEXT ((void *)-1)
#define RTLD_DEFAULT ((void *)-2)

void *dlopen(const char *path, int mode);
void *dlsym(void *handle, const char *name);
int dlclose(void *handle);
char *dlerror(void);

#ifdef __cplusplus
}
#endif

#endif
