// One OpenGL context for the whole test process: a small freeglut window on a private
// X server, made before the first test and torn down after the last.
#ifndef TESTS_TESTBED_GL_CONTEXT_H
#define TESTS_TESTBED_GL_CONTEXT_H

#include <cstdint>
#include <string>
#include <vector>

/// Size of the test window in pixels.
constexpr int kGlWindowWidth = 400;
constexpr int kGlWindowHeight = 300;

/// True when the context is current; otherwise GlError() says why.
bool GlReady();
const std::string& GlError();

/// The back buffer's pixels, RGB, rows from the bottom as GL counts them.
class Frame {
  public:
    /// Reads the whole back buffer of the test window.
    static Frame Read();

    /// Pixel (x, y) with y from the bottom.
    const uint8_t* At(int x, int y) const {
        return &m_rgb[size_t(3) * (size_t(y) * kGlWindowWidth + size_t(x))];
    }
    /// Pixel (x, row) with the row counted from the top.
    const uint8_t* FromTop(int x, int row) const { return At(x, kGlWindowHeight - 1 - row); }

  private:
    std::vector<uint8_t> m_rgb;
};

#endif
