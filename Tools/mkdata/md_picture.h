// The pictures of the engine's own data, drawn procedurally: the lumps of
// the start-up WAD and the images of the Graphics folder.
#ifndef MD_PICTURE_H
#define MD_PICTURE_H

#include <stdint.h>

#include <vector>

// Pixels top to bottom, `channels` bytes each (1 grey, 4 RGBA).
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;
};

enum PictureForm {
    PF_LUMP,  // raw bytes in the WAD, row by row
    PF_PNG    // Data/Graphics/<name>.png
};

struct PictureInfo {
    const char *name;
    PictureForm form;
    int width, height, channels;
    void (*draw)(Picture &picture);
};

// Every picture the generator writes, in the order written.
extern const PictureInfo mdPictures[];
extern const int mdPictureCount;

// A blank picture of the entry's size, drawn.
Picture MD_Draw(const PictureInfo &info);

#endif
