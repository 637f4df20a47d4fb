/*
 * Reads the GL back buffer into an RGB image and turns such an image into PNG bytes held in
 * memory. The two steps share only the RgbImage, so encoding needs no GL context.
 */
#include "Screenshot.h"

#include <GL/gl.h>

#include <cstring>

#include "stb_image_write.h"

namespace {

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

RgbImage ReadDrawingArea(const Viewport& viewport) {
    RgbImage image;
    if (viewport.width <= 0 || viewport.height <= 0) {
        return image;
    }
    // Errors left by earlier calls are not this read's (bounded: a lost context keeps one set).
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    std::vector<uint8> bottomUp(size_t(viewport.width) * size_t(viewport.height) * 3);
    // Rows must be packed without padding: under the default alignment of 4, a width of 5 takes 16
    // bytes per row, not 15, and several rows would overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport.x, viewport.y, viewport.width, viewport.height, GL_RGB, GL_UNSIGNED_BYTE,
                 bottomUp.data());
    if (glGetError() != GL_NO_ERROR) {
        return image;
    }
    image.width = viewport.width;
    image.height = viewport.height;
    image.pixels.resize(bottomUp.size());
    size_t row = size_t(viewport.width) * 3;
    for (int32 y = 0; y < viewport.height; ++y) {
        // GL delivers the bottom row first, so with height 3 output row 0 comes from row 2.
        std::memcpy(&image.pixels[size_t(y) * row], &bottomUp[size_t(viewport.height - 1 - y) * row], row);
    }
    return image;
}

bool EncodePng(const RgbImage& image, std::string* bytes) {
    bytes->clear();
    if (image.Empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 3) {
        return false;
    }
    int ok = stbi_write_png_to_func(AppendBytes, bytes, image.width, image.height, 3, image.pixels.data(),
                                    image.width * 3);
    if (ok == 0) {
        bytes->clear();
        return false;
    }
    return true;
}
