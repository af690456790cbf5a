// Bounded little-endian reading and writing of byte-exact formats.
//
// A ByteReader is a cursor over a span. Every read checks what is left
// first; a read past the end takes nothing, gives zeros and sets the sticky
// `failed` flag, so a reader can take a whole record and test once. The
// ByteWriter is the same over a fixed output span.
#ifndef QX_BYTES_H
#define QX_BYTES_H

#include "qx_types.h"

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef struct ByteReader {
    const uint8_t *data;
    size_t size;
    size_t pos;
    int32_t failed;  // set by the first read past the end, never cleared
} ByteReader;

static inline ByteReader Bytes_Reader(const void *data, size_t size)
{
    ByteReader reader = {(const uint8_t *)data, data ? size : 0, 0, 0};
    return reader;
}

static inline size_t Bytes_Left(const ByteReader *r)
{
    return r->size - r->pos;
}

// The next count bytes, or null (and failed) when fewer are left.
static inline const uint8_t *Bytes_Take(ByteReader *r, size_t count)
{
    if (r->failed || Bytes_Left(r) < count) {
        r->failed = 1;
        return NULL;
    }
    const uint8_t *at = r->data + r->pos;
    r->pos += count;
    return at;
}

static inline int32_t Bytes_Skip(ByteReader *r, size_t count)
{
    return Bytes_Take(r, count) != NULL;
}

// Moves to an absolute position inside the span; past the end fails.
static inline int32_t Bytes_Seek(ByteReader *r, size_t pos)
{
    if (r->failed || pos > r->size) {
        r->failed = 1;
        return 0;
    }
    r->pos = pos;
    return 1;
}

// Copies count bytes out; zeros (and failed) when fewer are left.
static inline int32_t Bytes_Copy(ByteReader *r, void *out, size_t count)
{
    const uint8_t *at = Bytes_Take(r, count);
    if (!at) {
        memset(out, 0, count);
        return 0;
    }
    memcpy(out, at, count);
    return 1;
}

// A reader over the next count bytes; the parent moves past them.
static inline ByteReader Bytes_Sub(ByteReader *r, size_t count)
{
    const uint8_t *at = Bytes_Take(r, count);
    ByteReader sub = {at, at ? count : 0, 0, at ? 0 : 1};
    return sub;
}

static inline uint32_t Bytes_Unsigned(ByteReader *r, size_t width)
{
    const uint8_t *at = Bytes_Take(r, width);
    uint32_t value = 0;
    for (size_t i = 0; at && i < width; i++)
        value |= (uint32_t)at[i] << (8 * i);
    return value;
}

static inline uint8_t Bytes_U8(ByteReader *r) { return (uint8_t)Bytes_Unsigned(r, 1); }
static inline uint16_t Bytes_U16(ByteReader *r) { return (uint16_t)Bytes_Unsigned(r, 2); }
static inline uint32_t Bytes_U32(ByteReader *r) { return Bytes_Unsigned(r, 4); }
static inline int8_t Bytes_S8(ByteReader *r) { return (int8_t)Bytes_U8(r); }
static inline int16_t Bytes_S16(ByteReader *r) { return (int16_t)Bytes_U16(r); }
static inline int32_t Bytes_S32(ByteReader *r) { return (int32_t)Bytes_U32(r); }

// A fixed-length name, NUL-padded or not: `name` holds length + 1 bytes and
// always ends in NUL; the bytes after the first NUL are zero.
static inline int32_t Bytes_Name(ByteReader *r, char *name, size_t length)
{
    memset(name, 0, length + 1);
    const uint8_t *at = Bytes_Take(r, length);
    if (!at)
        return 0;
    for (size_t i = 0; i < length && at[i]; i++)
        name[i] = (char)at[i];
    return 1;
}

// Bad data is reported one way: a message naming what is wrong, written into
// the caller's error buffer (when it gives one), and a result of 0, so a
// reader can `return Bytes_Fail(error, size, "...", ...);`.
static inline int32_t Bytes_FailV(char *error, size_t errorSize, const char *format, va_list args)
{
    if (error && errorSize)
        vsnprintf(error, errorSize, format, args);
    return 0;
}

static inline int32_t Bytes_Fail(char *error, size_t errorSize, const char *format, ...)
    QX_PRINTF(3, 4);

static inline int32_t Bytes_Fail(char *error, size_t errorSize, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Bytes_FailV(error, errorSize, format, args);
    va_end(args);
    return 0;
}

typedef struct ByteWriter {
    uint8_t *data;
    size_t size;
    size_t pos;
    int32_t failed;  // set by the first write that does not fit, never cleared
} ByteWriter;

static inline ByteWriter Bytes_Writer(void *data, size_t size)
{
    ByteWriter writer = {(uint8_t *)data, data ? size : 0, 0, 0};
    return writer;
}

static inline int32_t Bytes_Put(ByteWriter *w, const void *bytes, size_t count)
{
    if (w->failed || w->size - w->pos < count) {
        w->failed = 1;
        return 0;
    }
    if (count)
        memcpy(w->data + w->pos, bytes, count);
    w->pos += count;
    return 1;
}

static inline int32_t Bytes_PutUnsigned(ByteWriter *w, uint32_t value, size_t width)
{
    uint8_t bytes[4];
    for (size_t i = 0; i < width; i++)
        bytes[i] = (uint8_t)(value >> (8 * i));
    return Bytes_Put(w, bytes, width);
}

static inline int32_t Bytes_PutU8(ByteWriter *w, uint8_t v) { return Bytes_PutUnsigned(w, v, 1); }
static inline int32_t Bytes_PutU16(ByteWriter *w, uint16_t v) { return Bytes_PutUnsigned(w, v, 2); }
static inline int32_t Bytes_PutU32(ByteWriter *w, uint32_t v) { return Bytes_PutUnsigned(w, v, 4); }

#endif
