// The QEF reader: the top level of a text (directives, the copy mark, block
// keywords), the block framework that reads labels through tables, the
// value forms, and reading a text from a file or a lump.
#ifndef DEF_READ_H
#define DEF_READ_H

#include "defs/def_lex.h"

#include <stdint.h>
#include <type_traits>

// Reads a NUL-terminated text into the database: 1, or 0 with qefError set.
// Records read before an error stay.
int32_t QEF_ReadData(DefinitionDatabase *db, const char *text, const char *sourceName);

// Exported, declared with their contracts in qx_defs.h: QEF_ReadFile.

// The text of a lump; 0 with "Bad lump number." outside the lump directory.
int32_t QEF_ReadLump(DefinitionDatabase *db, int32_t lump);

//
// Block kinds as tables of labels
//
// A block kind is a QEFBlockKind: a table of QEFLabel rows, ended by a row
// whose label is null, and two optional hooks. Each row names a label (compared
// case-insensitively; several rows may share a field, the last read wins),
// its value form, and where the value goes: the field at `offset` in the
// record the block fills. A row with a `read` function reads the value itself
// (for values with rules of their own); it may call QEF_ReadValue to read the
// row's form into the row's field first. A row with a `mark` also stores
// mark.value (int32) in the mark's field once the value has been read (Texture
// and Flat labels that set an is-texture field, ...).
//
// A QVF_BLOCK row is a nested block: its labels are `block`; it fills the
// record that `subRecord` returns (the next sub-model, sky model, stage ...;
// null ends the text, with qefError set), or, without subRecord, the record at
// `offset` in the parent's record. The hooks may use QEFBlock::nested as
// their counter; it starts at 0 for every block.
//
// Rows are written with C++ designated initializers, in field order:
//   static const QEFLabel soundLabels[] = {
//       QEF_LABEL("ID", QVF_TEXT, SoundDefinition, id),
//       QEF_LABEL("Link pitch", QVF_INT, SoundDefinition, linkPitch),
//       QEF_FLAGS_LABEL("Flags", SoundDefinition, flags, "sf_"),
//       {.label = "Offset", .form = QVF_FLOAT, .offset = offsetof(ModelDefinition, offset[1])},
//       {.label = "Md2", .form = QVF_BLOCK, .block = &submodelBlock, .subRecord = NextSubmodel},
//       {.label = "File", .form = QVF_TEXT, .offset = offsetof(DetailDefinition, detailFile),
//        .size = 129, .mark = QEF_MARK(DetailDefinition, isFile, 1)},
//       {.label = nullptr},
//   };
//   const QEFBlockKind qefSoundBlock = {soundLabels};
// (the rows of one table belong to one record type; the lines above only
// show the forms). A kind is plugged in by putting its address in its place
// of qefBlockKinds, in DefinitionKind order (def_read.cpp).
//
// For each block the framework adds the record with the kind's adder (none
// for Values, whose readBody adds its own; the record is then the database),
// starts it as a copy of the text's previous record of the kind for a copy
// mark where the kind allows copies (duplicating what the record owns),
// skips to '{', reads the labels, enforces the semicolons of syntax version 5
// after every value and nested block, and calls `end` after the '}'. A label
// followed directly by '{' leaves the '{' to its value.

typedef enum QEFValueForm {
    QVF_TEXT,        // text(N): char[size]
    QVF_TEXT_ALLOC,  // text: an owned heap text, char *
    QVF_INT,         // int32_t
    QVF_UINT,        // uint32_t
    QVF_BYTE,        // uint8_t
    QVF_FLOAT,       // float
    QVF_FLAGS,       // uint32_t: flag names with `prefix`
    QVF_FLOATS,      // floats{size}: '{' size floats '}'
    QVF_INTS,        // ints{size}: '{' size int32_t '}'
    QVF_BYTES,       // bytes{size}: '{' up to size bytes '}'
    QVF_BLOCK        // a nested block
} QEFValueForm;

// A value read and dropped (scalars, flags, text(N) of at most 256 bytes).
#define QEF_NO_FIELD ((size_t)-1)

typedef struct QEFBlock QEFBlock;
typedef struct QEFBlockKind QEFBlockKind;

typedef struct QEFMark {
    int32_t used = 0;
    size_t offset = 0;  // an int32_t field of the record
    int32_t value = 0;
} QEFMark;

typedef struct QEFLabel {
    const char *label;
    QEFValueForm form = QVF_TEXT;
    size_t offset = 0;       // the field in the block's record, or QEF_NO_FIELD
    int32_t size = 0;        // text(N): N bytes; floats, ints, bytes: the count
    const char *prefix = nullptr;              // QVF_FLAGS
    const QEFBlockKind *block = nullptr;       // QVF_BLOCK: the nested block's labels
    void *(*subRecord)(QEFBlock *parent) = nullptr;  // QVF_BLOCK: the record it fills
    int32_t (*read)(QEFBlock *block, const QEFLabel *label) = nullptr;  // 1, or 0 with qefError
    QEFMark mark = {};
} QEFLabel;

struct QEFBlockKind {
    const QEFLabel *labels = nullptr;  // null: no labels
    // Reads everything after the '{' up to and including the block's '}'
    // in place of the label loop (Values). 1, or 0 with qefError.
    int32_t (*readBody)(QEFBlock *block) = nullptr;
    // After the '}' (inheritance from the previous block, counts). 1, or 0.
    int32_t (*end)(QEFBlock *block) = nullptr;
};

// The state of one block being read; a nested block has its parent's.
struct QEFBlock {
    DefinitionDatabase *db;
    const QEFBlockKind *kind;
    QEFBlock *parent;     // null for a top-level block
    void *record;         // the record the labels fill; the database for Header
    int32_t index;        // the top-level record's index in its kind, -1 for none
    int32_t previous;     // the index of the kind's previous block in this text, -1
    int32_t nested;       // a counter for the block's nested blocks, from 0
};

// The labels of each kind's top-level block; null until the kind is built.
extern const QEFBlockKind *qefBlockKinds[NUM_DEFINITION_KINDS];

// Reads the row's form into the row's field (ignoring `read` and `mark`).
int32_t QEF_ReadValue(QEFBlock *block, const QEFLabel *label);

// With syntax version 5 or lower the next token must be ';' ("Missing
// semicolon."); always 1 from version 6.
int32_t QEF_CheckSemicolon(void);

// Row builders. QEF_LABEL takes the size from the field: the bytes of a
// text, the count of an array.
#define QEF_LABEL(text, valueForm, Record, field) \
    {.label = (text), .form = (valueForm), .offset = offsetof(Record, field), \
     .size = (int32_t)std::extent_v<decltype(Record::field)>}
#define QEF_FLAGS_LABEL(text, Record, field, flagPrefix) \
    {.label = (text), .form = QVF_FLAGS, .offset = offsetof(Record, field), .prefix = (flagPrefix)}
#define QEF_MARK(Record, field, markValue) {1, offsetof(Record, field), (markValue)}

#endif
