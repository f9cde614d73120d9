/* The loader of macho.h. The formats, as Darwin's loader reads them:
   all fields little-endian but the universal header's. Load commands used:
   LC_SEGMENT_64 (0x19) places the segments and their sections,
   LC_DYLD_INFO_ONLY (0x80000022) gives the rebase and bind opcodes,
   LC_SYMTAB (0x2) the symbols; initialisers are the section of type
   S_MOD_INIT_FUNC_POINTERS (9). */
#include "macho.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* Maps one processor's slice of a Mach-O bundle into the running process and makes it callable.
   Loading picks the slice out of the file, copies its segments to one block of memory, relocates
   the pointers inside it, binds the imported names through the caller's resolver, sets the page
   protections and runs the initialisers. That order matters: relocation writes to pages that may
   later be read-only, and initialisers need both finished pointers and executable pages. Symbol
   lookup afterwards reads the file mapping that loading leaves in place. */
#define MAXSEGS 8

/* Built byte by byte, so neither the alignment of p nor the host's byte order matters. The casts
   come before the shifts because a byte of 0x80 or more shifted by 24 would overflow an int. */
static uint32_t get32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint64_t get64(const unsigned char *p) { return get32(p) | (uint64_t)get32(p + 4) << 32; }
static uint32_t big32(const unsigned char *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

/* Unsigned LEB128: seven bits a byte, lowest group first, the top bit set on all but the last.
   Leaves *p after the number. The bytes 0x80 0x01 give 0 + (1 << 7) = 128. */
static uint64_t uleb(const unsigned char **p) {
    uint64_t v = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = *(*p)++;
        v |= (uint64_t)(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    return v;
}

static int64_t sleb(const unsigned char **p) {
    int64_t v = 0;
    int shift = 0;
    unsigned char b;
    do {
        b = *(*p)++;
        v |= (int64_t)(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    /* Bit 0x40 of the last byte is the sign, extended over the bits not read: the single byte 0x7f
       gives 0x7f | -128 = -1. A ten-byte number has shift 70 and fills the value already; shifting
       by that much would be undefined. */
    if (shift < 64 && (b & 0x40))
        v |= -((int64_t)1 << shift);
    return v;
}

/* Addresses count from the image's base, file offsets from the start of the slice. */
typedef struct _seg {
    uint64_t vmaddr, vmsize, fileoff, filesize;
    int prot;
} t_seg;

/* Segments stand in the order of their load commands, which is how the opcodes number them. The
   two pointers lead into the mapped file, just past the command's type and size. */
typedef struct _image {
    t_seg seg[MAXSEGS];
    int nseg;
    const unsigned char *info; /* LC_DYLD_INFO_ONLY's fields */
    const unsigned char *symtab;
} t_image;

/* Keeps the pointer, not a copy, so the text must outlive m: a literal or a static buffer. Returns
   0 so that callers can return the failure in one statement. */
static int fail(t_macho *m, const char *why) {
    m->error = why;
    return 0;
}

/* Rebase: every pointer the opcodes name gets the slide added (the slice
   is linked at address 0 for a bundle, so the slide is the base). */
static int rebase(t_macho *m, const t_image *im, const unsigned char *p, const unsigned char *end) {
    int seg = 0;
    uint64_t off = 0, count, skip, i;
    while (p < end) {
        const int op = *p & 0xf0, imm = *p & 0x0f;
        p++;
        switch (op) {
        case 0x00:
            return 1; /* done */
        case 0x10:
            break; /* type: pointers only here */
        case 0x20:
            seg = imm;
            off = uleb(&p);
            break; /* segment and offset */
        case 0x30:
            off += uleb(&p);
            break; /* add address */
        case 0x40:
            off += (uint64_t)imm * 8;
            break; /* add address, scaled */
        case 0x50:
            count = (uint64_t)imm, skip = 0;
            goto run; /* rebase imm times */
        case 0x60:
            count = uleb(&p), skip = 0;
            goto run;
        case 0x70:
            count = 1, skip = uleb(&p);
            goto run;
        case 0x80:
            count = uleb(&p), skip = uleb(&p);
            goto run;
        default:
            return fail(m, "unknown rebase opcode");
        }
        /* Opcodes that only move the position must not fall into the run below. */
        continue;
    run:
        if (seg >= im->nseg)
            return fail(m, "rebase in no segment");
        /* The position moves on past the last pointer and stays there for the next opcode. With
           count 3 and skip 8 from offset 0x10, the pointers at 0x10, 0x20 and 0x30 are changed and
           off ends at 0x40. */
        for (i = 0; i < count; i++, off += skip + 8) {
            uint64_t *at = (uint64_t *)(m->base + im->seg[seg].vmaddr + off);
            *at += (uint64_t)(uintptr_t)m->base;
        }
    }
    return 1;
}

/* Bind: every pointer the opcodes name gets the address of its name plus
   the addend. Lazy binds are the same opcodes with a done after each. */
static int bind(t_macho *m, const t_image *im, const unsigned char *p, const unsigned char *end,
                macho_resolve resolve) {
    int seg = 0, ordinal = 0;
    uint64_t off = 0, count, skip, i;
    int64_t addend = 0;
    const char *name = 0;
    while (p < end) {
        const int op = *p & 0xf0, imm = *p & 0x0f;
        p++;
        switch (op) {
        case 0x00:
            /* Going on instead of returning lets one loop read the lazy binds to their end;
               segment, name and addend carry over. */
            continue; /* done: the end of one lazy bind */
        case 0x10:
            ordinal = imm;
            continue;
        case 0x20:
            ordinal = (int)uleb(&p);
            continue;
        case 0x30:
            ordinal = imm ? (int)(0xfffffff0 | (unsigned)imm) : 0;
            /* Special ordinals are negative, sign-extended from four bits: imm 0xe becomes
               0xfffffffe, that is -2. */
            continue;
        case 0x40:
            if (imm & 0x01)
                return fail(m, "a weak import");
            name = (const char *)p;
            /* The name lies inline in the opcodes, so the cursor must step over it and its
               terminating zero. */
            p += strlen(name) + 1;
            continue;
        case 0x50:
            continue; /* type: pointers only here */
        case 0x60:
            addend = sleb(&p);
            continue;
        case 0x70:
            seg = imm;
            off = uleb(&p);
            continue;
        case 0x80:
            off += uleb(&p);
            continue;
        case 0x90:
            count = 1, skip = 0;
            break;
        case 0xa0:
            count = 1, skip = uleb(&p);
            break;
        case 0xb0:
            /* The skip is in pointers: imm 2 skips 16 bytes, so off advances by 24. */
            count = 1, skip = (uint64_t)imm * 8;
            break;
        case 0xc0:
            count = uleb(&p), skip = uleb(&p);
            break;
        default:
            return fail(m, "unknown bind opcode");
        }
        if (seg >= im->nseg || !name)
            return fail(m, "bind in no segment or of no name");
        void *to = resolve(ordinal, name);
        if (!to) {
            /* Static because m->error keeps pointing at it after the return; a later failure here
               overwrites the text. */
            static char why[300];
            snprintf(why, sizeof(why), "nothing to bind %s (library %d) to", name, ordinal);
            return fail(m, why);
        }
        /* The slot is overwritten, not added to, unlike in rebase. */
        for (i = 0; i < count; i++, off += skip + 8)
            *(uint64_t *)(m->base + im->seg[seg].vmaddr + off) =
                (uint64_t)(uintptr_t)to + (uint64_t)addend;
    }
    return 1;
}

/* Finds the slice for cputype in a universal file, whose 20-byte entries follow an 8-byte header,
   or accepts a plain 64-bit file of that type whole. Returns null if neither fits. */
static const unsigned char *slice_of(const unsigned char *data, size_t size, int cputype) {
    if (size >= 8 && big32(data) == 0xcafebabe) {
        uint32_t n = big32(data + 4), i;
        for (i = 0; i < n && 8 + 20 * (i + 1) <= size; i++) {
            const unsigned char *a = data + 8 + 20 * i;
            if ((int)big32(a) == cputype && big32(a + 8) + big32(a + 12) <= size)
                return data + big32(a + 8);
        }
        return 0;
    }
    return size >= 32 && get32(data) == 0xfeedfacf && (int)get32(data + 4) == cputype ? data : 0;
}

/* Returns 1, or 0 with the reason in m->error. On success the file stays mapped, as m->file and
   m->symtab point into it. */
int macho_load(t_macho *m, const char *path, int cputype, macho_resolve resolve) {
    t_image im;
    memset(&im, 0, sizeof(im));
    memset(m, 0, sizeof(*m));
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) < 0)
        return fail(m, "cannot open the file");
    void *data = mmap(0, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    /* The mapping outlives the descriptor. */
    close(fd);
    if (data == MAP_FAILED)
        return fail(m, "cannot read the file");
    const unsigned char *h = slice_of(data, (size_t)st.st_size, cputype);
    if (!h)
        return fail(m, "no slice of that processor");
    m->file = h;
    if (get32(h + 12) != 8)
        return fail(m, "not a bundle");

    /* The load commands: segments, the dyld information, the symbols. */
    const unsigned char *c = h + 32;
    uint32_t ncmds = get32(h + 16), k;
    uint64_t top = 0;
    for (k = 0; k < ncmds; k++, c += get32(c + 4)) {
        uint32_t cmd = get32(c);
        if (cmd == 0x19) {
            if (im.nseg == MAXSEGS)
                return fail(m, "too many segments");
            t_seg *s = &im.seg[im.nseg++];
            s->vmaddr = get64(c + 24), s->vmsize = get64(c + 32);
            s->fileoff = get64(c + 40), s->filesize = get64(c + 48);
            s->prot = (int)get32(c + 60);
            /* The image must reach the highest segment end: segments ending at 0x4000 and 0x6000
               need 0x6000 bytes. */
            if (s->vmaddr + s->vmsize > top)
                top = s->vmaddr + s->vmsize;
        } else if (cmd == 0x80000022)
            im.info = c + 8;
        else if (cmd == 0x2)
            im.symtab = c + 8;
        else if (cmd == 0x80000034 || cmd == 0x80000033)
            return fail(m, "chained fixups or an exports command, not handled here");
    }
    if (!im.nseg || !im.info || !im.symtab)
        return fail(m, "no segments, dyld information or symbols");
    m->symtab = im.symtab;

    /* The segments in one mapping, written, then each given its
       protection: read 1, write 2, execute 4, as mmap's. */
    m->size = (size_t)top;
    /* Anonymous pages start as zeros, so the part of a segment beyond its file size needs no
       clearing. */
    m->base = mmap(0, m->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m->base == MAP_FAILED)
        return fail(m, "cannot map the segments");
    int i;
    for (i = 0; i < im.nseg; i++)
        memcpy(m->base + im.seg[i].vmaddr, h + im.seg[i].fileoff, im.seg[i].filesize);

    /* Pairs of offset and size: rebase at 0, bind at 8, weak bind at 16, lazy bind at 24. Lazy
       names are bound now too, so no stub has to look one up at its first call. */
    const unsigned char *info = im.info;
    if (!rebase(m, &im, h + get32(info), h + get32(info) + get32(info + 4)) ||
        !bind(m, &im, h + get32(info + 8), h + get32(info + 8) + get32(info + 12), resolve) ||
        !bind(m, &im, h + get32(info + 24), h + get32(info + 24) + get32(info + 28), resolve))
        return 0;
    if (get32(info + 20))
        return fail(m, "weak binds");

    /* Only after the last write to the image, and before any of its code runs. */
    for (i = 0; i < im.nseg; i++)
        if (mprotect(m->base + im.seg[i].vmaddr, im.seg[i].vmsize, im.seg[i].prot) < 0)
            return fail(m, "cannot protect a segment");

    /* The initialisers, in order, each a pointer (rebased above). */
    c = h + 32;
    for (k = 0; k < ncmds; k++, c += get32(c + 4)) {
        if (get32(c) != 0x19)
            continue;
        /* Section headers of 80 bytes follow the 72-byte segment command. */
        const unsigned char *sect = c + 72;
        uint32_t n = get32(c + 64), j;
        for (j = 0; j < n; j++, sect += 80) {
            if ((get32(sect + 64) & 0xff) != 9)
                continue;
            void (**init)(void) = (void (**)(void))(m->base + get64(sect + 32));
            uint64_t count = get64(sect + 40) / 8, q;
            for (q = 0; q < count; q++)
                init[q]();
        }
    }
    return 1;
}

/* Searches the symbol table in order for the exact name, leading underscore included, and returns
   its address in the loaded image, or null if no entry matches. */
void *macho_symbol(const t_macho *m, const char *name) {
    const uint32_t symoff = get32(m->symtab), nsyms = get32(m->symtab + 4),
                   stroff = get32(m->symtab + 8);
    uint32_t i;
    for (i = 0; i < nsyms; i++) {
        /* Each entry takes 16 bytes: the name's offset in the string table at 0, the type at 4,
           the address at 8. */
        const unsigned char *n = m->file + symoff + 16 * i;
        /* Defined in a section (type N_SECT), not a debugging entry. */
        if (!(n[4] & 0xe0) && (n[4] & 0x0e) == 0x0e &&
            !strcmp((const char *)m->file + stroff + get32(n), name))
            return m->base + get64(n + 8);
    }
    return 0;
}
