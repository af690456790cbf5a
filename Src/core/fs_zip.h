// ZIP and PK3 packages: every entry of a loaded package stands at a virtual
// full path under the engine's folders, where F_Open finds it before any real
// file; entries are read, and inflated, whole.
#ifndef FS_ZIP_H
#define FS_ZIP_H

#include "core/fs_vfile.h"

// A deflated entry may declare at most this many bytes per compressed byte
// (deflate's own limit); larger declared sizes are refused.
#define ZIP_MAX_DEFLATE_RATIO 1032

// Called with an entry's virtual path; nonzero stops the walk.
typedef int32_t (*ZipIterFunc)(const char *name, void *parameter);

// Empties the entry table.
void Zip_Init(void);

// Loads a package: file is the package opened by the caller, or null to open
// the path ("rb"). Its entries join the table, sorted case-blind by path; of
// equal paths only the entry of the package opened last stays. The file
// stays open while the engine runs, or is closed when the package is
// refused.
//   Fatal: no end record in the last 2047 bytes, a multi-disk package, an
//   entry with a method other than stored or deflated, an encrypted entry.
//   Refused (0, nothing added): a central directory outside the file or
//   with a damaged header.
//   Passed over with a message: an entry whose name holds "..", begins with
//   a separator or a drive, or maps to a path too long; whose local header
//   or data lie outside the file; whose size is above 2^31 - 1, or above
//   ZIP_MAX_DEFLATE_RATIO times its compressed size.
// Folders (names ending in '/', size 0) are passed over silently. Sizes come
// from the central directory, so entries with data descriptors read as any.
// 1 when the package was added.
int32_t Zip_Open(const char *path, VirtualFile *file);

// The virtual path of an entry name ('/' or '\' separators): names in
// LightMaps, Music, Textures, Flats, ShineMaps, DetailTextures or Patches go
// under the data path; "@name" under the definitions Auto folder; "#name"
// under the data path's Auto folder; a bare package, lump or WAD file name
// under the data path's Auto folder; a bare ".qef" name under the
// definitions Auto folder; anything else stays. A relative result is put
// behind the base directory, then made full into out (DIR_MAX_PATH).
// 0 when it does not fit.
int32_t Zip_MapEntryPath(const char *name, char *out);

// The entry of a path (made full, case-blind): its index + 1, or 0.
int32_t Zip_Find(const char *path);

// Calls func with each entry's path in table order until it returns
// nonzero; then the entry's index + 1 (in the table as it is then), else 0.
// func may open packages.
int32_t Zip_Iterate(ZipIterFunc func, void *parameter);

// The uncompressed size, and the time of the package file; 0 for an index
// outside the table.
int32_t Zip_EntrySize(int32_t entry);
time_t Zip_EntryTime(int32_t entry);

// Reads the whole entry (Zip_EntrySize bytes) into buffer, inflating a
// deflated one; the size, or 0 when the data cannot be read or inflated
// completely.
int32_t Zip_Read(int32_t entry, void *buffer);

// Closes every package file and empties the table. Before F_Shutdown.
void Zip_Shutdown(void);

#endif
