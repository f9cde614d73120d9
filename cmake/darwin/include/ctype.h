/* The character classes as plain functions of the system's C library:
   glibc's header reads its own table through __ctype_b_loc, which
   Darwin's library does not have. */
#ifndef DARWIN_CTYPE_H
#define DARWIN_CTYPE_H

#ifdef __cplusplus
extern "C" {
#endif

int isalnum(int);
int isalpha(int);
int isblank(int);
int iscntrl(int);
int isdigit(int);
int isgraph(int);
int islower(int);
int isprint(int);
int ispunct(int);
int isspace(int);
int isupper(int);
int isxdigit(int);
int tolower(int);
int toupper(int);

#ifdef __cplusplus
}
#endif

#endif
