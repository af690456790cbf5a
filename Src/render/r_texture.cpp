// The wall-texture and flat catalogue: PNAMES and TEXTUREx read through the
// bounded reader with every field checked, the flat hash, translations,
// per-lump texture records, colour translation tables and name lookups.
#include "render/r_texture.h"

#include "console/con_var.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_anim.h"
#include "qx_bytes.h"

#include <strings.h>

#include <cstring>
#include <unordered_map>

// Name fields in the lumps are eight bytes with no promised terminator, so the buffers here add
// one byte.
#define LUMP_NAME_LENGTH 8

CompositeTexture **textures;
int32_t numTextures;
TextureTranslation *textureTranslations;
LumpTexInfo *lumpTexInfo;
int32_t numLumpTexInfo;
uint8_t *translationTables;
int32_t textureLayout;
int32_t skyFlatNum = -1;  // none until the refresh finds "F_SKY"

// Chain heads by the low bits of the lump number. The records are TAG_FLATS memory, so the heads
// must be cleared whenever that tag is freed.
static Flat *flatHash[FLAT_HASH_SIZE];

// Texture numbers by upper-cased name, the first of equal names, for the
// catalogue they were built from; a catalogue made any other way is searched.
static std::unordered_map<uint64_t, int32_t> textureIndex;
// The array and count that textureIndex was built from; the index is used only while both still
// equal textures and numTextures.
static CompositeTexture **indexedTextures;
static int32_t indexedCount;

// A cached lump and its length.
struct TextureLump {
    const char *name;
    // -1 when the bytes were handed in by a caller and not cached here.
    int32_t lump;
    const uint8_t *data;
    size_t size;
};

// The lump numbers of PNAMES, -1 for a patch not found.
struct PatchLookup {
    // Temporary: R_ReadTextures frees it once the texture records hold their own copies of the
    // lump numbers.
    int32_t *lumps;
    int32_t count;
};

// A negative lump number gives null data and size 0, the form in which R_TextureCount recognises
// an absent optional lump.
static TextureLump R_CacheTextureLump(const char *name, int32_t lump)
{
    TextureLump result = {name, lump, nullptr, 0};
    if (lump < 0)
        return result;
    result.data = (const uint8_t *)W_CacheLumpNum(lump, TAG_TEXTURES);
    result.size = result.data ? (size_t)W_LumpLength(lump) : 0;
    return result;
}

// The parsed records copy what they need, so the cached bytes may be given up to the cache
// afterwards.
static void R_ReleaseTextureLump(const TextureLump &lump)
{
    if (lump.data)
        W_ChangeCacheTag(lump.lump, TAG_CACHE);
}

#define ERROR_SIZE 160

static int32_t R_ReadPatchNames(const TextureLump &pnames, PatchLookup *lookup, char *error)
{
    ByteReader reader = Bytes_Reader(pnames.data, pnames.size);
    int32_t count = Bytes_S32(&reader);
    // The negative test must precede the cast to size_t. Dividing the bytes left avoids an
    // overflowing product: a 20-byte lump has 16 bytes after the count, so it can hold at most 2
    // names.
    if (reader.failed || count < 0 || (size_t)count > Bytes_Left(&reader) / LUMP_NAME_LENGTH)
        return Bytes_Fail(error, ERROR_SIZE, "bad PNAMES (%i names in %zu bytes)", count,
                          pnames.size);
    lookup->lumps = (int32_t *)Z_Malloc(sizeof(int32_t) * (count + 1), TAG_TEXTURES, nullptr);
    lookup->count = count;
    for (int32_t i = 0; i < count; i++) {
        char name[LUMP_NAME_LENGTH + 1];
        Bytes_Name(&reader, name, LUMP_NAME_LENGTH);
        // A name without a lump is no error yet; the -1 is kept and fails only if a texture uses
        // that patch.
        lookup->lumps[i] = W_CheckNumForName(name);
    }
    return 1;
}

// The entry count of a texture lump; its directory must fit in the lump.
// An optional lump that is absent has none.
static int32_t R_TextureCount(const TextureLump &lump, int optional, int32_t *count, char *error)
{
    *count = 0;
    // Only an optional lump may be absent with a count of 0; a required one goes on to the bounds
    // check.
    if (!lump.data && optional)
        return 1;
    ByteReader reader = Bytes_Reader(lump.data, lump.size);
    *count = Bytes_S32(&reader);
    // Each directory entry is a 4-byte offset, so a 12-byte lump allows a count of at most 2.
    if (reader.failed || *count < 0 || (size_t)*count > Bytes_Left(&reader) / 4)
        return Bytes_Fail(error, ERROR_SIZE, "bad texture directory in %s", lump.name);
    return 1;
}

// The header fields of one entry, in either layout.
struct TextureHeader {
    char name[LUMP_NAME_LENGTH + 1];
    int32_t flags;
    int16_t width, height, patchCount;
    // Set by the layout, and used both to bound the patch count and to step over the unused tail
    // of a patch.
    size_t patchBytes;  // one patch of the layout
};

// Reads without checking: a short entry only marks the reader as failed, so R_CheckTextureHeader
// must run before any field is used. The header takes 22 bytes in the standard layout and 18 in
// the other, which lacks the column directory.
static void R_ReadTextureHeader(ByteReader *entry, TextureHeader *header)
{
    Bytes_Name(entry, header->name, LUMP_NAME_LENGTH);
    // Read in both layouts to keep the cursor in step, though only the standard one turns it into
    // a flag.
    uint32_t masked = Bytes_U32(entry);
    header->width = Bytes_S16(entry);
    header->height = Bytes_S16(entry);
    if (textureLayout == TEXTURE_LAYOUT_STANDARD) {
        Bytes_Skip(entry, 4);  // column directory
        header->flags = masked ? TXF_MASKED : 0;
        // Five 16-bit fields, of which R_ReadTexturePatch uses the first three; the shorter layout
        // ends after those three.
        header->patchBytes = 10;
    } else {
        header->flags = 0;
        header->patchBytes = 6;
    }
    header->patchCount = Bytes_S16(entry);
}

static int32_t R_CheckTextureHeader(const TextureHeader &header, const ByteReader &entry,
                                    const TextureLump &lump, char *error)
{
    // Tested first, because the fields mean nothing after a read past the end.
    if (entry.failed)
        return Bytes_Fail(error, ERROR_SIZE, "texture %s runs past the end of %s",
                          header.name[0] ? header.name : "(unnamed)", lump.name);
    if (header.width < 1 || header.width > TEXTURE_MAX_SIDE || header.height < 1 ||
        header.height > TEXTURE_MAX_SIDE)
        return Bytes_Fail(error, ERROR_SIZE, "bad size %i x %i of texture %s", header.width,
                          header.height, header.name);
    if (header.patchCount < 0)
        return Bytes_Fail(error, ERROR_SIZE, "bad patch count %i in texture %s",
                          header.patchCount, header.name);
    // Bounds the allocation in R_ReadTexture by the real data: with 25 bytes left and 10 per
    // patch, a count of 3 is refused. The count is known to be non-negative here, so the cast is
    // sound.
    if ((size_t)header.patchCount > Bytes_Left(&entry) / header.patchBytes)
        return Bytes_Fail(error, ERROR_SIZE, "the patches of texture %s run past the end of %s",
                          header.name, lump.name);
    return 1;
}

static int32_t R_ReadTexturePatch(ByteReader *entry, const TextureHeader &header,
                                  const PatchLookup &lookup, TexturePatch *patch, char *error)
{
    patch->originX = Bytes_S16(entry);
    patch->originY = Bytes_S16(entry);
    int32_t index = Bytes_S16(entry);
    // Skips 4 bytes in the standard layout and none in the compact one, leaving the cursor on the
    // next patch.
    Bytes_Skip(entry, header.patchBytes - 6);  // step direction and colour map
    if (index < 0 || index >= lookup.count)
        return Bytes_Fail(error, ERROR_SIZE, "bad patch index %i in texture %s (PNAMES has %i)",
                          index, header.name, lookup.count);
    patch->lump = lookup.lumps[index];
    // Here the -1 stored by R_ReadPatchNames becomes an error, now that a texture really needs the
    // patch.
    if (patch->lump < 0)
        return Bytes_Fail(error, ERROR_SIZE, "Missing patch in texture %s", header.name);
    return 1;
}

// The record of entry i of a lump; it stays null for an unknown layout.
static int32_t R_ReadTexture(const TextureLump &lump, int32_t i, const PatchLookup &lookup,
                             CompositeTexture **record, char *error)
{
    ByteReader directory = Bytes_Reader(lump.data, lump.size);
    // Steps over the count and the offsets before this one: entry 3 has its offset at byte 16.
    Bytes_Skip(&directory, 4 + 4 * (size_t)i);
    int32_t offset = Bytes_S32(&directory);
    // An offset equal to the lump size passes, but leaves an empty reader, which the header check
    // then rejects.
    if (offset < 0 || (size_t)offset > lump.size)
        return Bytes_Fail(error, ERROR_SIZE, "bad texture directory");
    // Success without a record, which is why users of the textures array must expect null entries.
    if (textureLayout != TEXTURE_LAYOUT_STANDARD && textureLayout != TEXTURE_LAYOUT_COMPACT)
        return 1;
    // Offsets count from the start of the lump, not from the end of the directory.
    ByteReader entry = Bytes_Reader(lump.data + offset, lump.size - offset);
    TextureHeader header;
    R_ReadTextureHeader(&entry, &header);
    if (!R_CheckTextureHeader(header, entry, lump, error))
        return 0;
    // The patches lie in the same block as the record, so one allocation holds both and there is
    // nothing separate to free.
    size_t size = sizeof(CompositeTexture) + sizeof(TexturePatch) * header.patchCount;
    CompositeTexture *texture = (CompositeTexture *)Z_Calloc(size, TAG_TEXTURES, nullptr);
    *record = texture;
    std::memcpy(texture->name, header.name, sizeof(texture->name));
    texture->width = header.width;
    texture->height = header.height;
    texture->flags = header.flags;
    texture->patchCount = header.patchCount;
    for (int32_t p = 0; p < header.patchCount; p++) {
        if (!R_ReadTexturePatch(&entry, header, lookup, &texture->patches[p], error))
            return 0;
    }
    return 1;
}

// Reads every record into the zero-filled array; 0 at the first damage.
static int32_t R_ReadTextureRecords(const TextureLump lumps[2], const int32_t counts[2],
                                    const PatchLookup &lookup, char *error)
{
    // Runs on across both lumps: with 100 entries in TEXTURE1, the first entry of TEXTURE2 becomes
    // texture 100.
    int32_t number = 0;
    for (int32_t l = 0; l < 2; l++) {
        for (int32_t i = 0; i < counts[l]; i++) {
            if (!R_ReadTexture(lumps[l], i, lookup, &textures[number++], error))
                return 0;
        }
    }
    return 1;
}

// A name's first eight characters, upper-cased, as one word: names equal
// without regard to case give one key.
static uint64_t R_TextureNameKey(const char *name)
{
    uint64_t key = 0;
    for (int32_t i = 0; i < LUMP_NAME_LENGTH && name[i]; i++) {
        uint8_t c = (uint8_t)name[i];
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        // Character i fills byte i, so "ab" gives 0x4241. Shorter names leave the high bytes zero
        // and can't collide with longer ones.
        key |= (uint64_t)c << (8 * i);
    }
    return key;
}

static void R_IndexTextures(void)
{
    textureIndex.clear();
    textureIndex.reserve((size_t)numTextures);
    for (int32_t i = 0; i < numTextures; i++) {
        // emplace leaves an existing key alone, so the lowest number wins, as it does in the
        // linear search.
        if (textures[i])
            textureIndex.emplace(R_TextureNameKey(textures[i]->name), i);
    }
    indexedTextures = textures;
    indexedCount = numTextures;
}

// Builds the whole catalogue from memory: patch names first, since texture patches are indices
// into them, then both counts, the records, the translations and the name index. The arrays go
// into TAG_TEXTURES, so R_UpdateTextures can drop them together.
void R_ReadTextures(const uint8_t *pnames, size_t pnamesSize, const uint8_t *texture1,
                    size_t texture1Size, const uint8_t *texture2, size_t texture2Size)
{
    char error[ERROR_SIZE];
    PatchLookup lookup = {nullptr, 0};
    TextureLump lumps[2] = {{"TEXTURE1", -1, texture1, texture1Size},
                            {"TEXTURE2", -1, texture2, texture2Size}};
    int32_t counts[2];
    // The tests stop at the first failure, so error holds the message of that step.
    if (!R_ReadPatchNames({"PNAMES", -1, pnames, pnamesSize}, &lookup, error) ||
        !R_TextureCount(lumps[0], 0, &counts[0], error) ||
        !R_TextureCount(lumps[1], 1, &counts[1], error))
        Con_Error("R_InitTextures: %s", error);
    numTextures = counts[0] + counts[1];
    // Zero-filled, so an entry that R_ReadTexture leaves unset reads as null.
    textures = (CompositeTexture **)Z_Calloc(sizeof(*textures) * (numTextures + 1), TAG_TEXTURES,
                                             nullptr);
    // Still to come: the startup screen's progress bar "R_Init: Initializing
    // %i textures...", advanced once a texture.
    if (!R_ReadTextureRecords(lumps, counts, lookup, error))
        Con_Error("R_InitTextures: %s", error);
    textureTranslations = (TextureTranslation *)Z_Malloc(
        sizeof(TextureTranslation) * (numTextures + 1), TAG_TEXTURES, nullptr);
    // Each number starts out showing itself. The table has one entry more than there are textures,
    // and R_GetTranslation accepts that last number too.
    for (int32_t i = 0; i <= numTextures; i++)
        textureTranslations[i] = {i, i, 0};
    Z_Free(lookup.lumps);
    // Needs the finished records and the final numTextures, as it remembers both the array and the
    // count.
    R_IndexTextures();
    R_InitSwitchAnimGroups();
}

void R_InitTextures(void)
{
    // TEXTURE2 alone is looked up with the checking call, because a game may lack it.
    TextureLump lumps[3] = {R_CacheTextureLump("PNAMES", W_GetNumForName("PNAMES")),
                            R_CacheTextureLump("TEXTURE1", W_GetNumForName("TEXTURE1")),
                            R_CacheTextureLump("TEXTURE2", W_CheckNumForName("TEXTURE2"))};
    R_ReadTextures(lumps[0].data, lumps[0].size, lumps[1].data, lumps[1].size, lumps[2].data,
                   lumps[2].size);
    for (const TextureLump &lump : lumps)
        R_ReleaseTextureLump(lump);
}

void R_UpdateTextures(void)
{
    // Takes the records, the pointer array and the translations at once, so no pointer to a
    // CompositeTexture or translation may be kept across this call.
    Z_FreeTags(TAG_TEXTURES, TAG_TEXTURES);
    textures = nullptr;
    textureTranslations = nullptr;
    // With a zero count and a null array, lookups find nothing until the catalogue is rebuilt,
    // even though textureIndex still holds old entries.
    numTextures = 0;
    R_InitTextures();
}

void R_InitFlats(void)
{
    // Only forgets the chains and frees nothing; R_UpdateFlats frees the records first.
    std::memset(flatHash, 0, sizeof(flatHash));
}

void R_UpdateFlats(void)
{
    // Glow flags and translations of flats are lost with their records, which R_GetFlat makes
    // afresh on demand.
    Z_FreeTags(TAG_FLATS, TAG_FLATS);
    R_InitFlats();
}

void R_InitLumpTexInfo(void)
{
    if (lumpTexInfo)
        Z_Free(lumpTexInfo);
    // Sized by the directory as it is now, so it must be rebuilt after lumps are added or removed.
    numLumpTexInfo = W_NumLumps();
    lumpTexInfo = (LumpTexInfo *)Z_Calloc(sizeof(LumpTexInfo) * (numLumpTexInfo + 1), TAG_STATIC,
                                          nullptr);
}

void R_InitData(void)
{
    R_InitTextures();
    R_InitFlats();
    R_InitLumpTexInfo();
    // Still to come: Cl_InitTranslations, the client's lump translations.
}

void R_UpdateData(void)
{
    R_UpdateTextures();
    R_UpdateFlats();
    // Frees its old array itself, so the same call serves for startup and update.
    R_InitLumpTexInfo();
    // Still to come: Cl_InitTranslations, the client's lump translations.
}

void R_InitTranslationTables(void)
{
    const size_t bytes = NUM_TRANSLATION_TABLES * 256;
    // The 255 spare bytes leave room to round the start up to a multiple of 256: a block at 0x1010
    // gives tables at 0x1100.
    uint8_t *block = (uint8_t *)Z_Malloc(bytes + 255, TAG_TRANSLATIONS, nullptr);
    translationTables = (uint8_t *)(((uintptr_t)block + 255) & ~(uintptr_t)255);
    int32_t first = W_CheckNumForName("trantbl0");
    for (int32_t k = 0; k < NUM_TRANSLATION_TABLES; k++) {
        uint8_t *table = translationTables + 256 * k;
        // The tables are taken from consecutive lumps starting at trantbl0; table k is lump first
        // + k.
        int32_t lump = first < 0 ? -1 : first + k;
        if (lump >= 0 && lump < W_NumLumps() && W_LumpLength(lump) >= 256) {
            const uint8_t *data = (const uint8_t *)W_CacheLumpNum(lump, TAG_STATIC);
            std::memcpy(table, data, 256);
            Z_Free((void *)data);
            continue;
        }
        // Identity table, which changes no colour, for a lump that is absent or shorter than 256
        // bytes.
        for (int32_t i = 0; i < 256; i++)
            table[i] = (uint8_t)i;
    }
}

void R_UpdateTranslationTables(void)
{
    // Freed by tag, since translationTables is the rounded address and may not be the start of the
    // block.
    Z_FreeTags(TAG_TRANSLATIONS, TAG_TRANSLATIONS);
    translationTables = nullptr;
    R_InitTranslationTables();
}

// ---------------------------------------------------------------------------
// Lookups

int32_t R_CheckTextureNumForName(const char *name)
{
    if (!name)
        return -1;
    // A leading '-' marks a side without a texture. It gives 0, not -1, so callers don't take it
    // for an unknown name.
    if (name[0] == '-')
        return 0;
    // The index is trusted only for the very array and count it was built from; otherwise the scan
    // below answers.
    if (textures && textures == indexedTextures && numTextures == indexedCount) {
        auto found = textureIndex.find(R_TextureNameKey(name));
        return found == textureIndex.end() ? -1 : found->second;
    }
    for (int32_t i = 0; i < numTextures; i++) {
        if (textures[i] && !strncasecmp(textures[i]->name, name, LUMP_NAME_LENGTH))
            return i;
    }
    return -1;
}

int32_t R_TextureNumForName(const char *name)
{
    int32_t number = R_CheckTextureNumForName(name);
    // A '-' name has already become 0 and passes.
    if (number == -1)
        Con_Error("R_TextureNumForName: %.8s not found!\n", name ? name : "");
    return number;
}

int32_t R_FlatNumForName(const char *name)
{
    int32_t lump = W_CheckNumForName(name);
    if (lump == -1) {
        // Zeroed and one byte longer than the copy, so it stays terminated even for names of eight
        // or more characters.
        char copy[LUMP_NAME_LENGTH + 1] = {0};
        if (name)
            std::strncpy(copy, name, LUMP_NAME_LENGTH);
        Con_Error("R_FlatNumForName: %.8s not found", copy);
    }
    return lump;
}

// Null also comes back for a number in range whose record was never read, so callers must test the
// result.
CompositeTexture *R_GetTexture(int32_t number)
{
    return number >= 0 && number < numTextures ? textures[number] : nullptr;
}

Flat *R_FindFlat(int32_t lump)
{
    // The mask picks a bucket evenly only if FLAT_HASH_SIZE is a power of two. Lookup and
    // insertion must use the same expression.
    for (Flat *flat = flatHash[lump & (FLAT_HASH_SIZE - 1)]; flat; flat = flat->next) {
        if (flat->lump == lump)
            return flat;
    }
    return nullptr;
}

// Creates the record when there is none, so the result is never a miss; use R_FindFlat to ask
// without adding to the hash.
Flat *R_GetFlat(int32_t lump)
{
    if (Flat *found = R_FindFlat(lump))
        return found;
    Flat *flat = (Flat *)Z_Calloc(sizeof(Flat), TAG_FLATS, nullptr);
    Flat **bucket = &flatHash[lump & (FLAT_HASH_SIZE - 1)];
    flat->next = *bucket;
    flat->lump = lump;
    // A new flat shows itself until R_SetFlatTranslation changes it.
    flat->translation = {lump, lump, 0};
    std::memset(flat->color, 255, sizeof(flat->color));
    *bucket = flat;
    return flat;
}

Flat **R_CollectFlats(int32_t *count)
{
    int32_t total = 0;
    for (Flat *bucket : flatHash) {
        for (Flat *flat = bucket; flat; flat = flat->next)
            total++;
    }
    // Counted first so that one block fits, with a place for the closing null. The list is a
    // TAG_STATIC copy that the caller must free, while the flats stay in the hash.
    Flat **list = (Flat **)Z_Malloc(sizeof(Flat *) * (total + 1), TAG_STATIC, nullptr);
    int32_t n = 0;
    for (Flat *bucket : flatHash) {
        for (Flat *flat = bucket; flat; flat = flat->next)
            list[n++] = flat;
    }
    list[n] = nullptr;
    if (count)
        *count = total;
    return list;
}

TextureTranslation *R_GetTranslation(int32_t isTexture, int32_t number)
{
    // Asking for a flat's translation adds its record if needed, so this branch does not return
    // null, unlike the texture one.
    if (!isTexture)
        return &R_GetFlat(number)->translation;
    if (number < 0 || number > numTextures || !textureTranslations)
        return nullptr;
    return &textureTranslations[number];
}

// Shows another number in place of one; the previous shown number, or -1
// when the number has no translation.
static int32_t R_SetTranslation(TextureTranslation *translation, int32_t shown)
{
    if (!translation)
        return -1;
    // Saved before the entry is overwritten, so the caller can put the old picture back later.
    int32_t previous = translation->current;
    *translation = {shown, shown, 0};
    return previous;
}

int32_t R_SetFlatTranslation(int32_t lump, int32_t shown)
{
    return R_SetTranslation(R_GetTranslation(0, lump), shown);
}

int32_t R_SetTextureTranslation(int32_t texture, int32_t shown)
{
    return R_SetTranslation(R_GetTranslation(1, texture), shown);
}

int32_t R_TextureFlags(int32_t texture)
{
    // Texture 0 stands for no texture, and with rend-glow off every texture reports no flags.
    if (!texture || !Con_GetInteger("rend-glow"))
        return 0;
    const TextureTranslation *translation = R_GetTranslation(1, texture);
    // The flags come from the texture now shown: if 5 is translated to 9, asking about 5 gives the
    // flags of 9.
    const CompositeTexture *shown = translation ? R_GetTexture(translation->current) : nullptr;
    return shown ? shown->flags : 0;
}

int32_t R_FlatFlags(int32_t lump)
{
    if (!Con_GetInteger("rend-glow"))
        return 0;
    // Only looks, so asking about flags doesn't fill the hash. Unlike R_TextureFlags, it reads the
    // flat's own record and ignores its translation.
    const Flat *flat = R_FindFlat(lump);
    return flat ? flat->flags : 0;
}

void R_SetGlowFlag(intptr_t value)
{
    // The number, the switch and the kind share one value: the low 16 bits are the number, bit 16
    // turns glow on, and a negative value means a texture. So 0x10005 lights flat 5, 5 darkens it,
    // and -0x10000 + 5 lights texture 5.
    int32_t index = (int32_t)(value & 0xFFFF);
    int32_t set = (value & 0x10000) != 0;
    if (value >= 0) {
        Flat *flat = R_GetFlat(index);
        flat->flags = (int16_t)(set ? flat->flags | FLF_GLOW : flat->flags & ~FLF_GLOW);
        return;
    }
    // A texture number without a record is ignored, whereas a flat gets a record made for it.
    if (CompositeTexture *texture = R_GetTexture(index))
        texture->flags = set ? texture->flags | TXF_GLOW : texture->flags & ~TXF_GLOW;
}

// 1 when the lump exists and does not come from an IWAD.
static int R_LumpIsCustom(int32_t lump)
{
    return lump >= 0 && !W_LumpFromIWAD(lump);
}

int32_t R_IsCustomTexture(int32_t texture)
{
    int32_t texture1 = W_CheckNumForName("TEXTURE1");
    // A texture directory from outside the IWAD may redefine any texture, so all count as custom.
    // An absent TEXTURE2 does not, as R_LumpIsCustom needs a real lump.
    if (texture1 < 0 || R_LumpIsCustom(texture1) || R_LumpIsCustom(W_CheckNumForName("TEXTURE2")))
        return 1;
    const CompositeTexture *record = R_GetTexture(texture);
    // One replaced patch is enough to change the look of the whole texture.
    for (int32_t i = 0; record && i < record->patchCount; i++) {
        if (R_LumpIsCustom(record->patches[i].lump))
            return 1;
    }
    return 0;
}

int32_t R_IsValidLightDecoration(const DecorLightDefinition *light)
{
    // A light with all three colour parts at zero counts as unset.
    return light && (light->color[0] != 0 || light->color[1] != 0 || light->color[2] != 0);
}

int32_t R_IsAllowedDecoration(const DecorationDefinition *decor, int32_t number, int32_t external)
{
    // The cases are tried in order, external, custom, then IWAD, and just one flag bit decides.
    // Bits 0x4 and 0x2 permit, while 0x1 forbids: flags of 0 allow only IWAD pictures, and 0x3
    // only custom ones.
    if (external)
        return (decor->flags & 0x4) != 0;
    int32_t custom = decor->isTexture ? R_IsCustomTexture(number) : R_LumpIsCustom(number);
    if (custom)
        return (decor->flags & 0x2) != 0;
    return (decor->flags & 0x1) == 0;
}

void R_Reserved(int32_t a, int32_t b, int32_t c)
{
}
