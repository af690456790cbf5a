// The host's file system on POSIX: stat, getcwd, chdir, mkdir and the
// directory stream.
#include "Platform/plat_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Thin wrappers that turn the results of POSIX calls into 1 for success and 0 for failure, while
// path questions go through Plat_PathInfo, which sorts the mode bits with Plat_KindOfMode.
static int32_t Plat_KindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return PLAT_PATH_FILE;
    if (S_ISDIR(mode))
        return PLAT_PATH_FOLDER;
    return PLAT_PATH_OTHER;
}

int32_t Plat_PathInfo(const char *path, PlatPathInfo *info)
{
    struct stat status;
    *info = PlatPathInfo{};
    // Tested after the clearing above, so a null or missing path leaves a zeroed record.
    if (!path || stat(path, &status) != 0)
        return PLAT_PATH_NONE;
    info->kind = Plat_KindOfMode(status.st_mode);
    info->device = (uint64_t)status.st_dev;
    info->node = (uint64_t)status.st_ino;
    return info->kind;
}

int32_t Plat_PathKind(const char *path)
{
    PlatPathInfo info;
    return Plat_PathInfo(path, &info);
}

int32_t Plat_CurrentDirectory(char *out, size_t size)
{
    return getcwd(out, size) != nullptr;
}

int32_t Plat_ChangeDirectory(const char *path)
{
    return chdir(path) == 0;
}

int32_t Plat_MakeFolder(const char *path)
{
    return mkdir(path, 0777) == 0;
}

int32_t Plat_ListFolder(const char *path, PlatFolderVisit visit, void *data)
{
    DIR *listing = opendir(path);
    if (!listing)
        return 0;
    // The name belongs to the directory stream, so visit must copy what it wants to keep.
    while (struct dirent *entry = readdir(listing))
        visit(entry->d_name, data);
    closedir(listing);
    return 1;
}
