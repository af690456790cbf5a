// mkdata: draws the engine's own pictures and writes them under a Data
// folder: Quellmar.wad with the light and flare lumps, and Graphics/*.png.
// Usage: mkdata DATA_DIR
#include "md_picture.h"
#include "md_write.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: mkdata DATA_DIR\n");
        return 2;
    }
    std::string data = argv[1];
    std::error_code error;
    std::filesystem::create_directories(data + "/Graphics", error);
    if (error) {
        std::fprintf(stderr, "mkdata: %s/Graphics: %s\n", data.c_str(), error.message().c_str());
        return 1;
    }
    std::vector<Picture> lumpPictures;
    lumpPictures.reserve(mdPictureCount);
    std::vector<LumpOut> lumps;
    for (int i = 0; i < mdPictureCount; i++) {
        const PictureInfo &info = mdPictures[i];
        Picture picture = MD_Draw(info);
        if (info.form == PF_PNG) {
            if (!MD_WritePng(data + "/Graphics/" + info.name + ".png", picture))
                return 1;
            continue;
        }
        lumpPictures.push_back(std::move(picture));
        lumps.push_back({info.name, &lumpPictures.back().pixels});
    }
    return MD_WriteWad(data + "/Quellmar.wad", lumps) ? 0 : 1;
}
