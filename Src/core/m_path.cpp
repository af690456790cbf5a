// Path helpers: base-directory prefixes, the confinement of outside paths,
// display paths, stems, extensions and directory creation. '/' is the separator; '\' is read as one too.
#include "core/m_path.h"

#include "core/fs_dir.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

// Turns paths with a '}' or '>' prefix into full ones, strips the base directory again for
// display, tests whether a path stays in its scope, and cuts file names into stem and extension.
// The base-directory functions build their results in Util_JoinPath, which holds the length limit.
// It puts no separator between qxBaseDir and the rest, so qxBaseDir has to end with one.
#define DISPLAY_BUFFERS 8
#define EXTENSION_MAX 10

static int Util_IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

static void Util_ToSlashes(char *path)
{
    for (; *path; path++) {
        if (*path == '\\')
            *path = '/';
    }
}

static int Util_HasParentComponent(const char *path)
{
    while (*path) {
        size_t length = std::strcspn(path, "/\\");
        // Just a component of exactly two dots counts: "a/../b" is caught, "a..b" and "..." are
        // not.
        if (length == 2 && path[0] == '.' && path[1] == '.')
            return 1;
        path += length;
        if (*path)
            path++;
    }
    return 0;
}

// The later checks look at the text behind one prefix character, so in the wider scope "}/x" is
// refused as absolute just like "/x". The reason is a string constant, not to be freed.
const char *Util_PathLeavesScope(const char *path, PathScope scope)
{
    int based = path[0] == '}' || path[0] == '>';
    const char *rest = path + based;
    if (based && scope != PATH_SCOPE_USER_OR_BASE)
        return "may not leave the user directory";
    if (Util_IsSeparator(rest[0]) || (rest[0] && rest[1] == ':'))
        return "may not name an absolute path";
    if (Util_HasParentComponent(rest))
        return "may not name a \"..\" component";
    return nullptr;
}

// head + tail into out (UTIL_MAX_PATH), which may overlap either of them.
static int32_t Util_JoinPath(const char *head, const char *tail, char *out)
{
    size_t headLength = std::strlen(head);
    size_t tailLength = std::strlen(tail);
    // Equality is refused too, as the NUL needs the last byte: 255 characters in all fit, 256 do
    // not.
    if (headLength + tailLength >= UTIL_MAX_PATH) {
        out[0] = 0;
        return 0;
    }
    // The separate buffer permits overlap: Util_TranslatePath working in place on a prefixed path
    // passes a tail that starts one byte into out.
    char joined[UTIL_MAX_PATH];
    std::memcpy(joined, head, headLength);
    std::memcpy(joined + headLength, tail, tailLength + 1);
    std::memcpy(out, joined, headLength + tailLength + 1);
    return 1;
}

int32_t Util_TranslatePath(const char *path, char *out)
{
    const char *head = "";
    if (path[0] == '}' || path[0] == '>') {
        path++;
        if (!Dir_IsAbsolutePath(path))
            head = qxBaseDir;
    }
    if (!Util_JoinPath(head, path, out))
        return 0;
    Util_ToSlashes(out);
    return 1;
}

int32_t Util_PrependBasePath(const char *path, char *out)
{
    return Util_JoinPath(Dir_IsAbsolutePath(path) ? "" : qxBaseDir, path, out);
}

// The length of the base directory when the path begins with it, else 0.
static size_t Util_BaseLength(const char *path)
{
    size_t length = std::strlen(qxBaseDir);
    return length && !strncasecmp(path, qxBaseDir, length) ? length : 0;
}

int32_t Util_RemoveBasePath(const char *path, char *out)
{
    return Util_JoinPath("", path + Util_BaseLength(path), out);
}

// A returned buffer keeps its text until the ring comes round to it again, so the pointer must not
// be stored for long.
const char *Util_DisplayPath(const char *path)
{
    static char buffers[DISPLAY_BUFFERS][UTIL_MAX_PATH];
    static int next;
    size_t base = Util_BaseLength(path);
    if (!base || !Util_JoinPath("", path + base, buffers[next]))
        return path;
    char *shown = buffers[next];
    next = (next + 1) % DISPLAY_BUFFERS;
    Util_ToSlashes(shown);
    return shown;
}

int32_t Util_FileReadable(const char *path)
{
    char full[UTIL_MAX_PATH];
    if (!Util_TranslatePath(path, full))
        return 0;
    FILE *file = std::fopen(full, "rb");
    if (!file)
        return 0;
    // On Linux fopen can open a directory for reading, so the file type is checked as well.
    struct stat info;
    int readable = fstat(fileno(file), &info) == 0 && !S_ISDIR(info.st_mode);
    std::fclose(file);
    return readable;
}

// For "a/b/c" this makes "a", "a/b" and then "a/b/c"; the loop starts at 1 so that a leading '/'
// yields no empty prefix. A result of 0 says that the path was missing at the start, not that
// making it failed.
int32_t Util_MakePath(const char *path)
{
    std::string dir(path);
    for (char &c : dir) {
        if (c == '\\')
            c = '/';
    }
    struct stat info;
    if (stat(dir.c_str(), &info) == 0)
        return 1;
    // Each prefix up to a '/', then the whole path; existing ones fail harmlessly.
    for (size_t i = 1; i < dir.size(); i++) {
        if (dir[i] == '/')
            mkdir(dir.substr(0, i).c_str(), 0777);
    }
    mkdir(dir.c_str(), 0777);
    return 0;
}

static const char *Util_FileName(const char *path)
{
    const char *name = path;
    for (const char *c = path; *c; c++) {
        if (Util_IsSeparator(*c))
            name = c + 1;
    }
    return name;
}

// The last '.' of the file name; a '.' in a directory name is no extension.
static const char *Util_ExtensionDot(const char *path)
{
    return std::strrchr(Util_FileName(path), '.');
}

// The stem ends at the first '.', while the extension begins after the last: "maps/e1.old.wad"
// gives "E1" and "wad". A skip past the stem gives an empty out.
void Util_FileStemPart(const char *path, char *out, size_t maximum, size_t skip)
{
    const char *name = Util_FileName(path);
    size_t length = std::strcspn(name, ".");
    size_t count = 0;
    for (size_t i = skip; i < length && count < maximum; i++)
        out[count++] = (char)std::toupper((unsigned char)name[i]);
    out[count] = 0;
}

void Util_FileStem(const char *path, char *out)
{
    Util_FileStemPart(path, out, UTIL_MAX_PATH - 1, 0);
}

char *Util_FileExtension(const char *path, char *out)
{
    const char *dot = Util_ExtensionDot(path);
    size_t count = 0;
    for (const char *c = dot ? dot + 1 : ""; *c && count < EXTENSION_MAX; c++)
        out[count++] = (char)std::tolower((unsigned char)*c);
    out[count] = 0;
    return dot ? out : nullptr;
}

int32_t Util_ReplaceExtension(char *path, size_t size, const char *extension)
{
    const char *dot = Util_ExtensionDot(path);
    size_t keep = dot ? (size_t)(dot - path) : std::strlen(path);
    size_t length = std::strlen(extension);
    // The sum leaves out the NUL, hence >=: "a.txt" with "cfg" has keep 1 and length 3, and the 5
    // characters need a size of 6.
    if (keep + 1 + length >= size)
        return 0;
    path[keep] = '.';
    std::memcpy(path + keep + 1, extension, length + 1);
    return 1;
}
