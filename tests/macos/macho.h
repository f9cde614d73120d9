/* A small loader of a macOS bundle's slice into a Linux process, for the
   tests alone: nothing here runs macOS, but a slice's machine code runs
   on Linux on its processor, given its segments mapped, its pointers
   moved to where they were mapped (rebase), the names it takes bound
   (bind, lazy bind: all at once) and its initialisers run. What a name is
   bound to is the caller's choice (macho_resolve). No weak binds, thread
   locals or chained fixups: the plug-in's link has none (check-structure.sh
   checks the first), and a file with them is refused. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The address for a name the slice takes from library `ordinal` (1 and
   up, in the order the slice names its libraries; -2 a flat look-up, as
   for Pd's functions), or 0 where there is none, which fails the load. */
typedef void *(*macho_resolve)(int ordinal, const char *name);

typedef struct _macho {
    unsigned char *base; /* where the slice's address 0 is mapped */
    size_t size;
    const unsigned char *file;   /* the slice in the file's bytes */
    const unsigned char *symtab; /* LC_SYMTAB's fields */
    const char *error;           /* why the last call failed */
} t_macho;

/* Maps the slice of `cputype` (0x01000007 x86_64, 0x0100000c arm64) of a
   universal or thin file, binds it and runs its initialisers: 0 and
   m->error set where any step fails. */
int macho_load(t_macho *m, const char *path, int cputype, macho_resolve resolve);
/* The address of a defined name of the slice's symbol table (with
   Darwin's leading underscore), or 0. */
void *macho_symbol(const t_macho *m, const char *name);

#ifdef __cplusplus
}
#endif
