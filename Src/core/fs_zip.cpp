// ZIP packages: the end-record search, the central directory and local
// headers read through the bounded byte reader, entry path mapping, the sorted entry
// table, and reading entries with raw inflate.
#include "core/fs_zip.h"

#include "core/fs_dir.h"
#include "core/m_path.h"
#include "defs/def_main.h"
#include "render/r_data.h"
#include "qx_bytes.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Opens ZIP packages and merges their entries into one table sorted by path without regard to
// case, from which lookups and reads are served. Opening finds the end record, loads the central
// directory and checks its entries against their local headers; the package and its entries join
// the shared state only when that succeeds. An entry number is the table index plus 1, with 0 for
// none, and opening another package can shift it. Package files stay open until shutdown, because
// entry data is read on demand by seeking in them.
#define ZIP_END_SIGNATURE 0x06054B50
#define ZIP_CENTRAL_SIGNATURE 0x02014B50
#define ZIP_LOCAL_SIGNATURE 0x04034B50
#define ZIP_END_SIZE 22
// The record takes 22 bytes, so a package comment longer than 2025 bytes puts it out of reach.
#define ZIP_END_SEARCH 2047  // the farthest the end record may begin from the end
#define ZIP_CENTRAL_SIZE 46
#define ZIP_LOCAL_SIZE 30
#define ZIP_LOCAL_EXTRA_LENGTH 28
#define ZIP_STORED 0
#define ZIP_DEFLATED 8
#define ZIP_FLAG_ENCRYPTED 0x1

// The linked list owns each package and its open file; table entries only point to it, so they
// must not outlive it.
struct ZipPackage {
    ZipPackage *next;  // the package opened before it
    char name[DIR_MAX_PATH];
    VirtualFile *file;
    int32_t order;     // 0 for the first package opened
};

struct ZipEntry {
    std::string name;  // the virtual full path
    ZipPackage *package;
    int64_t offset;    // of the data in the package file
    int32_t size;
    // Also tells Zip_Read which way to go: nonzero means inflate, 0 means copy size bytes as they
    // are.
    int32_t deflatedSize;  // 0 for a stored entry
    time_t lastModified;
};

// The fields of the end-of-central-directory record that are used.
struct ZipEndRecord {
    int64_t position;
    uint16_t diskEntries, totalEntries;
    uint32_t directorySize, directoryOffset;
};

struct ZipCentralHeader {
    uint32_t signature;
    uint16_t flags, method;
    uint32_t compressedSize, size;
    uint16_t nameLength, extraLength, commentLength;
    uint32_t localOffset;
    std::string name;
};

#define ZIP_PROBLEM_SIZE 160  // what is wrong with a package or an entry

static ZipPackage *zipPackages;  // newest first
static int32_t zipOpened;        // the order of the next package
static std::vector<ZipEntry> zipEntries;

static const char *const zipDataFolders[] = {
    "LightMaps/", "Music/", "Textures/", "Flats/", "ShineMaps/", "DetailTextures/", "Patches/",
};
static const char *const zipAutoLoadExtensions[] = {"pk3", "zip", "lmp", "wad"};

// ---- Reading -------------------------------------------------------------

static std::string Zip_Text(ByteReader &reader, size_t length)
{
    const uint8_t *at = Bytes_Take(&reader, length);
    return at ? std::string((const char *)at, length) : std::string();
}

// Exactly count bytes from offset; 0 when the file has fewer.
static int Zip_ReadAt(VirtualFile *file, int64_t offset, void *dest, size_t count)
{
    // Nothing to read counts as success, so an empty entry or an empty directory does not fail.
    if (!count)
        return 1;
    // All reads of a package share one file position, so each one seeks first.
    F_Seek(file, offset, 0);
    return F_Read(dest, count, file) == count;
}

// The end record: its signature 22 to 2047 bytes before the end of the
// file, the nearest to the end winning.
static int Zip_FindEndRecord(VirtualFile *file, int64_t fileSize, ZipEndRecord &end)
{
    if (fileSize < ZIP_END_SIZE)
        return 0;
    size_t tail = (size_t)std::min<int64_t>(fileSize, ZIP_END_SEARCH);
    std::vector<uint8_t> bytes(tail);
    if (!Zip_ReadAt(file, fileSize - (int64_t)tail, bytes.data(), tail))
        return 0;
    // back is the distance from the candidate to the end of the file. Starting at 22 means a whole
    // record fits at every step; with a 10-byte comment the signature is met at back 32.
    for (size_t back = ZIP_END_SIZE; back <= tail; back++) {
        ByteReader reader = Bytes_Reader(bytes.data() + tail - back, back);
        if (Bytes_U32(&reader) != ZIP_END_SIGNATURE)
            continue;
        Bytes_Skip(&reader, 4);  // disk numbers
        // Kept as the limit that the central directory may not run past.
        end.position = fileSize - (int64_t)back;
        end.diskEntries = Bytes_U16(&reader);
        end.totalEntries = Bytes_U16(&reader);
        end.directorySize = Bytes_U32(&reader);
        end.directoryOffset = Bytes_U32(&reader);
        return 1;
    }
    return 0;
}

// One central directory header with its name; 0 when it is damaged.
static int Zip_ReadCentralHeader(ByteReader &reader, ZipCentralHeader &header)
{
    // The reads and skips follow the order on disk and add up to the 46 fixed bytes; leaving one
    // out would shift every later field. Damage is tested once, at the end.
    header.signature = Bytes_U32(&reader);
    Bytes_Skip(&reader, 4);  // versions
    header.flags = Bytes_U16(&reader);
    header.method = Bytes_U16(&reader);
    Bytes_Skip(&reader, 8);  // time, date, CRC-32
    header.compressedSize = Bytes_U32(&reader);
    header.size = Bytes_U32(&reader);
    header.nameLength = Bytes_U16(&reader);
    header.extraLength = Bytes_U16(&reader);
    header.commentLength = Bytes_U16(&reader);
    Bytes_Skip(&reader, 8);  // disk, attributes
    header.localOffset = Bytes_U32(&reader);
    header.name = Zip_Text(reader, header.nameLength);
    // Leaves the reader at the start of the next header.
    Bytes_Skip(&reader, (size_t)header.extraLength + header.commentLength);
    return !reader.failed && header.signature == ZIP_CENTRAL_SIGNATURE;
}

// ---- Entry paths ---------------------------------------------------------

static std::string Zip_DefsAutoPath(void)
{
    char path[UTIL_MAX_PATH];
    Def_GetAutoPath(path);
    return path;
}

static int Zip_IsExtension(const char *name, const char *extension)
{
    const char *dot = std::strrchr(name, '.');
    return dot && !strcasecmp(dot + 1, extension);
}

// The first rule that fits wins. "Textures/a.png" goes under the data path, "@a.qef" to the
// automatic definitions folder, and "#x/a.png" to "Auto/x/a.png" under the data path. "Foo/a.pk3"
// keeps its name, while "a.pk3" goes to the data path's Auto folder and "a.qef" to the definitions
// one. "readme.txt" is left as it is.
static std::string Zip_MappedName(const char *name)
{
    std::string dataPath = R_GetDataPath();
    for (const char *folder : zipDataFolders) {
        // The folder names end in '/', so "Musical/a.ogg" does not match "Music/".
        if (!strncasecmp(name, folder, std::strlen(folder)))
            return dataPath + name;
    }
    if (name[0] == '@')
        return Zip_DefsAutoPath() + (name + 1);
    if (name[0] == '#')
        return dataPath + "Auto/" + (name + 1);
    // A name with another folder stays put, so the extension rules below apply only to names at
    // the top of a package.
    if (std::strchr(name, '/'))
        return name;
    for (const char *extension : zipAutoLoadExtensions) {
        if (Zip_IsExtension(name, extension))
            return dataPath + "Auto/" + name;
    }
    if (Zip_IsExtension(name, "qef"))
        return Zip_DefsAutoPath() + name;
    return name;
}

int32_t Zip_MapEntryPath(const char *name, char *out)
{
    std::string converted(name);
    Dir_ToBackslashes(converted.data());
    std::string mapped = Zip_MappedName(converted.c_str());
    // The length is tested before the base path is put in front and the result made full; if a
    // step fails, out becomes an empty string.
    if (mapped.size() < DIR_MAX_PATH && Util_PrependBasePath(mapped.c_str(), out) && Dir_ToFullPath(out))
        return 1;
    out[0] = 0;
    return 0;
}

// A name from a package stays in the folders it is mapped to: not empty, no
// NUL, and relative below them (after the '@' or '#' of the Auto folders).
static int Zip_IsSafeName(const std::string &name)
{
    // The later steps work on C strings and would see only the part before a NUL, so the rest of
    // the name would go unchecked.
    if (name.find('\0') != std::string::npos)
        return 0;
    // The marker is stepped over so that "#../x" is judged as "../x". An empty name, or a marker
    // alone, leaves nothing and is refused.
    const char *rest = name.c_str() + (name[0] == '@' || name[0] == '#');
    return rest[0] && !Util_PathLeavesScope(rest, PATH_SCOPE_USER);
}

// ---- The central directory -----------------------------------------------

// Fills the entry's path, sizes and data offset; 0 with the reason it is
// passed over.
static int32_t Zip_CheckEntry(VirtualFile *file, int64_t fileSize, const ZipCentralHeader &header,
                              const std::string &name, ZipEntry &entry, char *problem)
{
    char path[DIR_MAX_PATH];
    if (!Zip_IsSafeName(name))
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "the name leaves the engine's folders");
    if (!Zip_MapEntryPath(name.c_str(), path))
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "its path is too long");
    // The entry keeps its sizes as int32_t, so larger values would not survive the casts below.
    if (header.size > INT32_MAX || header.compressedSize > INT32_MAX)
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "its size is out of range");
    int deflated = header.method == ZIP_DEFLATED;
    // The product is taken in 64 bits so that it cannot wrap. A compressed size of 0 passes only
    // with a size of 0, which lets deflatedSize 0 stand for a stored entry.
    if (deflated && header.size > (uint64_t)header.compressedSize * ZIP_MAX_DEFLATE_RATIO)
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "its size is more than its compressed data can hold");

    uint8_t local[ZIP_LOCAL_SIZE];
    // Added in 64 bits, since an offset near 4 GB plus 30 would wrap in 32 and pass the test.
    if ((int64_t)header.localOffset + ZIP_LOCAL_SIZE > fileSize ||
        !Zip_ReadAt(file, header.localOffset, local, sizeof(local)))
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "its local header lies outside the file");
    ByteReader reader = Bytes_Reader(local, sizeof(local));
    if (Bytes_U32(&reader) != ZIP_LOCAL_SIGNATURE)
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "its local header is damaged");
    Bytes_Seek(&reader, ZIP_LOCAL_EXTRA_LENGTH);
    // The extra field's length is taken from the local header, as it may differ from the central
    // one. With the header at 100, a 9-byte name and 4 extra bytes, the data begins at 143.
    int64_t data = (int64_t)header.localOffset + ZIP_LOCAL_SIZE + header.nameLength + Bytes_U16(&reader);
    int64_t stored = deflated ? header.compressedSize : header.size;
    if (data + stored > fileSize)
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "its data lies outside the file");

    // Filled only after every check has passed. The package pointer is still null here; Zip_Open
    // sets it.
    entry.name = path;
    entry.offset = data;
    entry.size = (int32_t)header.size;
    entry.deflatedSize = deflated ? (int32_t)header.compressedSize : 0;
    // The time is that of the package file; the entry's own time was skipped in the header.
    entry.lastModified = file->lastModified;
    return 1;
}

// 1 with the entry filled; 0 for a folder or an entry passed over (with a
// message). Methods and encryption that cannot be read are fatal.
static int Zip_MakeEntry(const char *display, VirtualFile *file, int64_t fileSize,
                         const ZipCentralHeader &header, ZipEntry &entry)
{
    std::string name = header.name;
    Dir_ToBackslashes(name.data());
    // A folder is dropped before the checks below, so it gives neither a message nor an error.
    if (!name.empty() && name.back() == '/' && header.size == 0)
        return 0;
    if (header.method != ZIP_STORED && header.method != ZIP_DEFLATED)
        Con_Error("Zip_Open: %s: '%s' uses an unsupported compression algorithm.\n", display, name.c_str());
    if (header.flags & ZIP_FLAG_ENCRYPTED)
        Con_Error("Zip_Open: %s: '%s' is encrypted.\n  Encryption is not supported.\n", display, name.c_str());
    char problem[ZIP_PROBLEM_SIZE];
    if (Zip_CheckEntry(file, fileSize, header, name, entry, problem))
        return 1;
    Con_Message("Zip_Open: %s: '%s' passed over: %s.\n", display, name.c_str(), problem);
    return 0;
}

// The entries of a package; 0 with the reason it is refused.
static int32_t Zip_ReadDirectory(const char *display, VirtualFile *file, std::vector<ZipEntry> &entries,
                                 char *problem)
{
    int64_t fileSize = F_Size(file);
    ZipEndRecord end;
    if (!Zip_FindEndRecord(file, fileSize, end))
        Con_Error("Zip_Open: %s: Central directory not found.\n", display);
    if (end.diskEntries != end.totalEntries)
        Con_Error("Zip_Open: %s: Multipart Zip files are not supported.\n", display);
    // Because the directory must end before the end record, its claimed size cannot ask for more
    // memory than the file is long.
    if ((int64_t)end.directoryOffset + end.directorySize > end.position)
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "the central directory lies outside the file");
    std::vector<uint8_t> directory(end.directorySize);
    if (!Zip_ReadAt(file, end.directoryOffset, directory.data(), directory.size()))
        return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "the central directory cannot be read");

    ByteReader reader = Bytes_Reader(directory.data(), directory.size());
    for (int32_t i = 0; i < end.totalEntries; i++) {
        ZipCentralHeader header;
        // A damaged header refuses the whole package, since the place of the next one is no longer
        // known; a single bad entry is merely left out by Zip_MakeEntry.
        if (!Zip_ReadCentralHeader(reader, header))
            return Bytes_Fail(problem, ZIP_PROBLEM_SIZE, "the central directory is damaged at entry %d", i);
        ZipEntry entry{};
        if (Zip_MakeEntry(display, file, fileSize, header, entry))
            entries.push_back(std::move(entry));
    }
    return 1;
}

// ---- The entry table -----------------------------------------------------

static bool Zip_EntryBefore(const ZipEntry &a, const ZipEntry &b)
{
    int order = strcasecmp(a.name.c_str(), b.name.c_str());
    // For equal paths the older package sorts first, which puts the newest last, where
    // Zip_SortEntries keeps it.
    return order ? order < 0 : a.package->order < b.package->order;
}

// Sorts the table; of equal paths the entry of the newest package stays.
static void Zip_SortEntries(void)
{
    // A stable sort keeps the directory order of equal paths within one package, so there the
    // later entry wins.
    std::stable_sort(zipEntries.begin(), zipEntries.end(), Zip_EntryBefore);
    size_t kept = 0;
    for (size_t i = 0; i < zipEntries.size(); i++) {
        // An entry is dropped when the next one has the same path. For "a" of package 0, "a" of
        // package 1 and "b", the first is dropped and kept ends at 2.
        bool replaced = i + 1 < zipEntries.size() &&
                        !strcasecmp(zipEntries[i].name.c_str(), zipEntries[i + 1].name.c_str());
        if (replaced)
            continue;
        // kept never passes i, so a move overwrites only slots already dealt with; the test avoids
        // moving an entry onto itself.
        if (kept != i)
            zipEntries[kept] = std::move(zipEntries[i]);
        kept++;
    }
    zipEntries.resize(kept);
}

static const ZipEntry *Zip_Entry(int32_t entry)
{
    // Numbers start at 1, so 0, negative values and anything past the table give null.
    if (entry < 1 || (size_t)entry > zipEntries.size())
        return nullptr;
    return &zipEntries[(size_t)entry - 1];
}

void Zip_Init(void)
{
    if (fsLogLevel >= 1)
        Con_Message("Zip_Init: Initializing package system...\n");
    zipEntries.clear();
}

static int32_t Zip_Refuse(VirtualFile *file, const std::string &display, const char *problem)
{
    Con_Message("Zip_Open: %s: %s.\n", display.c_str(), problem);
    F_Close(file);
    return 0;
}

// Takes over file, whether passed in or opened here: it is closed when the package is refused, and
// otherwise belongs to the package until Zip_Shutdown.
int32_t Zip_Open(const char *path, VirtualFile *file)
{
    if (!file && !(file = F_Open(path, "rb"))) {
        Con_Message("Zip_Open: %s not found.\n", path);
        return 0;
    }
    std::string display = Util_DisplayPath(path);
    if (fsLogLevel >= 1)
        Con_Message("Zip_Open: %s\n", display.c_str());
    auto package = std::make_unique<ZipPackage>();
    if (std::strlen(path) >= sizeof(package->name))
        return Zip_Refuse(file, display, "the path is too long");
    // Entries are gathered apart, so a refused package leaves the shared table as it was.
    std::vector<ZipEntry> entries;
    char problem[ZIP_PROBLEM_SIZE];
    if (!Zip_ReadDirectory(display.c_str(), file, entries, problem))
        return Zip_Refuse(file, display, problem);

    std::strcpy(package->name, path);
    package->file = file;
    package->order = zipOpened++;
    package->next = zipPackages;
    zipPackages = package.release();
    for (ZipEntry &entry : entries) {
        // Must be set before the sort, because Zip_EntryBefore reads the package's order.
        entry.package = zipPackages;
        zipEntries.push_back(std::move(entry));
    }
    // The whole table is sorted again, so numbers from an earlier Zip_Find may now mean other
    // entries.
    Zip_SortEntries();
    return 1;
}

int32_t Zip_Find(const char *path)
{
    char full[DIR_MAX_PATH];
    if (!path || std::strlen(path) >= sizeof(full))
        return 0;
    std::strcpy(full, path);
    // Stored names were made full in the same way, so a relative path can match them.
    if (!Dir_ToFullPath(full))
        return 0;
    // The binary search relies on the same case-blind order that Zip_SortEntries sorts by. It
    // stops at the first name not below the wanted one, which may still be a different name.
    auto at = std::lower_bound(zipEntries.begin(), zipEntries.end(), full,
                               [](const ZipEntry &entry, const char *name) {
                                   return strcasecmp(entry.name.c_str(), name) < 0;
                               });
    if (at == zipEntries.end() || strcasecmp(at->name.c_str(), full))
        return 0;
    return (int32_t)(at - zipEntries.begin()) + 1;
}

int32_t Zip_Iterate(ZipIterFunc func, void *parameter)
{
    // The names are copied first: a function that opens a package changes the table.
    std::vector<std::string> names;
    for (const ZipEntry &entry : zipEntries)
        names.push_back(entry.name);
    for (const std::string &name : names) {
        // The name is looked up anew because func may have shifted the table. Entries that func
        // adds are not visited.
        if (func(name.c_str(), parameter))
            return Zip_Find(name.c_str());
    }
    return 0;
}

int32_t Zip_EntrySize(int32_t entry)
{
    const ZipEntry *found = Zip_Entry(entry);
    // 0 stands for an unknown number as well as for an empty entry.
    return found ? found->size : 0;
}

time_t Zip_EntryTime(int32_t entry)
{
    const ZipEntry *found = Zip_Entry(entry);
    return found ? found->lastModified : 0;
}

// Raw deflate data that must inflate to exactly outLength bytes and end there.
static int Zip_Inflate(const uint8_t *in, size_t inLength, uint8_t *out, size_t outLength)
{
    // The zeroed structure makes zlib use its own allocation functions.
    z_stream stream{};
    stream.next_in = (Bytef *)in;
    stream.avail_in = (uInt)inLength;
    stream.next_out = out;
    stream.avail_out = (uInt)outLength;
    // Negative window bits select raw deflate data without the zlib header and checksum, which is
    // how ZIP stores it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return 0;
    // One call is enough, since the whole input and an output buffer of the final size are at
    // hand.
    int result = inflate(&stream, Z_FINISH);
    uLong total = stream.total_out;
    inflateEnd(&stream);
    // Both tests are needed: data that ends early gives too small a total, and data that would run
    // past the buffer never reaches the stream end.
    if (result == Z_STREAM_END && total == outLength)
        return 1;
    Con_Message("Zip_Inflate: Failure due to %s.\n", result == Z_DATA_ERROR ? "corrupt data" : "zlib error");
    return 0;
}

// The buffer must hold Zip_EntrySize bytes. A return of 0 means failure or an empty entry, and
// after a failure the buffer may be partly written.
int32_t Zip_Read(int32_t entryNum, void *buffer)
{
    const ZipEntry *entry = Zip_Entry(entryNum);
    if (!entry)
        return 0;
    const ZipPackage *package = entry->package;
    if (fsLogLevel > 1)
        Con_Message("Zip_Read: %s: '%s' (%i bytes%s)\n", Util_DisplayPath(package->name),
                    Util_DisplayPath(entry->name.c_str()), entry->size,
                    entry->deflatedSize ? ", deflated" : "");
    std::vector<uint8_t> packed(entry->deflatedSize);
    // Stored data goes straight into the caller's buffer; deflated data goes through packed first.
    void *dest = entry->deflatedSize ? packed.data() : buffer;
    size_t count = entry->deflatedSize ? packed.size() : (size_t)entry->size;
    if (!Zip_ReadAt(package->file, entry->offset, dest, count)) {
        Con_Message("Zip_Read: %s: '%s' is cut short.\n", Util_DisplayPath(package->name),
                    Util_DisplayPath(entry->name.c_str()));
        return 0;
    }
    if (entry->deflatedSize && !Zip_Inflate(packed.data(), packed.size(), (uint8_t *)buffer, (size_t)entry->size))
        return 0;
    return entry->size;
}

void Zip_Shutdown(void)
{
    while (ZipPackage *package = zipPackages) {
        // The next pointer is taken before the package holding it is deleted.
        zipPackages = package->next;
        F_Close(package->file);
        delete package;
    }
    zipOpened = 0;
    // The entries point to the packages just deleted, so they have to go as well.
    zipEntries.clear();
    zipEntries.shrink_to_fit();
}
