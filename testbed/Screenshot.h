// Pictures of the drawing area: the pixels of the frame being drawn, read back from
// the GL back buffer, and their PNG encoding.
#ifndef TESTBED_SCREENSHOT_H
#define TESTBED_SCREENSHOT_H

#include <string>
#include <vector>

#include "ShellLogic.h"

/// 8-bit RGB pixels, rows from the top.
struct RgbImage {
    int32 width = 0;
    int32 height = 0;
    std::vector<uint8> pixels;  ///< width * height * 3 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
};

/// The viewport's pixels of the current GL context's back buffer (call after drawing,
/// before the buffers are swapped). Empty when GL reports an error.
RgbImage ReadDrawingArea(const Viewport& viewport);

/// The PNG file bytes of the image; false (bytes empty) for an empty or inconsistent image.
bool EncodePng(const RgbImage& image, std::string* bytes);

#endif
