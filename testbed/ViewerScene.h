// The scene `testbed --scene-file PATH` runs: the world of a scene document, read with
// pvJson, with everything the reader said printed as text lines. It is not a row of the
// scene list; the title line shows the document's path.
#ifndef TESTBED_VIEWER_SCENE_H
#define TESTBED_VIEWER_SCENE_H

#include <string>
#include <vector>

#include "Test.h"

/// Shows a scene document. When the document cannot be read the scene keeps the empty
/// world every scene starts from (nothing but the ground body), so the reader's message
/// stands alone on an empty plane.
class ViewerScene : public Test {
  public:
    explicit ViewerScene(const std::string& path);

    /// Prints the reader's lines, then runs the frame of every scene.
    void Step(Settings* settings) override;

    /// True when the document gave a world.
    bool Loaded() const { return m_loaded; }
    /// What the reader printed, line by line.
    const std::vector<std::string>& Messages() const { return m_messages; }

    /// The document the registry-less factory below reads; also the viewer's title.
    static void SetDocument(const std::string& path);
    static const std::string& Document();
    /// A viewer of the document set with SetDocument (restarts make a fresh one).
    static Test* Create();

  private:
    std::vector<std::string> m_messages;
    bool m_loaded = false;
};

#endif
