/* glibc's <sys/types.h> takes the signed fixed-width integers from this
   header of its own; with Darwin's types here, as <stdint.h> has them. */
#ifndef DARWIN_STDINT_INTN_H
#define DARWIN_STDINT_INTN_H

typedef __INT8_TYPE__ int8_t;
typedef __INT16_TYPE__ int16_t;
typedef __INT32_TYPE__ int32_t;
typedef __INT64_TYPE__ int64_t;

#endif
