// The files of the engine's data: a PWAD of raw lumps and PNG images. Each
// is written beside its place and renamed into it, so a failed run leaves
// no half-written file.
#ifndef MD_WRITE_H
#define MD_WRITE_H

#include "md_picture.h"

#include <string>
#include <vector>

struct LumpOut {
    const char *name;  // up to 8 characters
    const std::vector<uint8_t> *data;
};

// 1 when the file was written whole; else 0 with a message on stderr.
int MD_WriteWad(const std::string &path, const std::vector<LumpOut> &lumps);
int MD_WritePng(const std::string &path, const Picture &picture);

#endif
