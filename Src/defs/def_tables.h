// The runtime tables: sprite names, states, things, sounds, texts, state
// owners and details, built from the engine's definitions database and
// indexed by the number of the definition each entry comes from.
#ifndef DEF_TABLES_H
#define DEF_TABLES_H

#include "qx_deftables.h"
#include "defs/def_data.h"

// A table of the engine's own: count entries in use, all allocated.
template <typename T>
struct DefTable {
    T *items;
    int32_t count;
    int32_t capacity;
};

struct SoundSample;

typedef struct SoundInfo {
    struct SoundSample *sample;  // the sound module's
    int32_t lump;                // -1 when the lump is missing
    char lumpName[9];
    char id[32];
    char name[32];
    struct SoundInfo *link;      // null when the link's ID is not defined
    int32_t linkPitch;
    int32_t linkVolume;
    int32_t priority;
    int32_t channels;            // the most channels playing it at once
    int32_t reserved;            // the sound module's
    uint32_t flags;
    int32_t group;
    char externalFile[256];
} SoundInfo;

typedef struct DetailInfo {
    int32_t wallTexture;  // -1 when not found
    int32_t flatLump;     // -1 when not found
    int32_t detailLump;   // -1 when not found
    uint32_t texture;     // 0 until the texture manager prepares it
} DetailInfo;

extern SpriteNameTable spriteNameTable;
extern DefTable<State> stateTable;
extern DefTable<MobjInfo> mobjInfoTable;
extern DefTable<SoundInfo> soundInfoTable;
extern TextTable textTable;
extern DefTable<MobjInfo *> stateOwnerTable;  // the thing that owns each state
extern DefTable<DetailInfo> detailInfoTable;

// Forgets every table without freeing it (the module's start).
void Def_ClearTables(void);

// Frees every table and leaves it empty.
void Def_FreeTables(void);

// Builds the tables from the engine's database once the files are read,
// logging the count of every kind. Fatal without a state or a thing
// definition, or when the game has no action table.
void Def_BuildRuntimeTables(void);

// Rebuilds the details, after the textures are set up.
void Def_BuildDetailTable(void);

// *out = a new heap text (malloc): the text (null counts as empty) with
// \n, \r, \t, \_ and \s turned into line feed, carriage return, tab and
// spaces and any other escaped character kept alone; a backslash at the end
// ends the text.
void Def_UnescapeText(char **out, const char *text);

#endif
