// Collects the text lines scenes print, in place of the screen.
#ifndef TESTS_TESTBED_TEXT_CAPTURE_H
#define TESTS_TESTBED_TEXT_CAPTURE_H

#include <string>
#include <vector>

#include "DebugDraw.h"

/// Installs itself as the renderer's text sink for its lifetime.
class TextCapture : public TextSink {
  public:
    struct Line {
        int32 x;
        int32 y;
        std::string text;
    };

    TextCapture() { SetTextSink(this); }
    ~TextCapture() override { SetTextSink(nullptr); }

    void ScreenText(int32 x, int32 y, const char* text) override { lines.push_back({x, y, text}); }
    void WorldText(const pvVec2& p, const char* text) override {
        worldLines.push_back(text);
        worldPoints.push_back(p);
    }

    void Clear() {
        lines.clear();
        worldLines.clear();
        worldPoints.clear();
    }

    /// Index of the first line that starts with prefix, -1 if none.
    int FindPrefix(const std::string& prefix) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text.compare(0, prefix.size(), prefix) == 0) {
                return int(i);
            }
        }
        return -1;
    }

    std::vector<Line> lines;
    std::vector<std::string> worldLines;
    std::vector<pvVec2> worldPoints;  ///< the anchor of each world line
};

#endif
