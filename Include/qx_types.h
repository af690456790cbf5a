// Basic types shared by the engine and its plug-ins: fixed point, binary
// angles, float vectors and boxes, and the export attribute.
#ifndef QX_TYPES_H
#define QX_TYPES_H

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
#define QX_EXTERN_C extern "C"
#else
#define QX_EXTERN_C extern
#endif

// Functions the executable exports to the game and the plug-ins by name.
#define QX_API QX_EXTERN_C __attribute__((visibility("default")))

#define QX_NORETURN __attribute__((noreturn))

#define QX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Layout checks of the shared records: their offsets and sizes are an interface.
#ifdef __cplusplus
#define QX_LAYOUT_CHECK(cond, what) static_assert(cond, what)
#else
#define QX_LAYOUT_CHECK(cond, what) _Static_assert(cond, what)
#endif
#define QX_OFFSET(type, field, offset) \
    QX_LAYOUT_CHECK(offsetof(type, field) == (offset), #type "." #field " offset")
#define QX_SIZE(type, size) QX_LAYOUT_CHECK(sizeof(type) == (size), #type " size")

typedef int32_t FixedPoint;   // 16.16, 1.0 = 0x10000
typedef uint32_t BinAngle;    // 2^32 = one full turn
typedef uint16_t BinAngle16;  // 2^16 = one full turn

#define FRACBITS 16
#define FRACUNIT (1 << FRACBITS)

typedef struct Vec2 {
    float x, y;
} Vec2;

typedef struct Vec3 {
    float x, y, z;
} Vec3;

typedef struct FloatBox {
    float minX, minY, maxX, maxY;
} FloatBox;

typedef struct FixedBox {
    FixedPoint top, bottom, left, right;
} FixedBox;

#endif
