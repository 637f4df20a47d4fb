#include "ViewerScene.h"

#include "SceneFiles.h"
#include "dynamics/pvBody.h"

namespace {

std::string g_document;

}  // namespace

ViewerScene::ViewerScene(const std::string& path) {
    pvWorld* world = ReadWorldDocument(path, &m_messages);
    if (world == nullptr) {
        return;
    }
    delete m_world;
    m_world = world;
    m_world->SetDestructionListener(&m_destructionListener);
    m_world->SetContactListener(this);
    m_world->SetDebugDraw(&m_debugDraw);

    // A document saved from the testbed holds its scene's ground body; any static body
    // anchors the mouse joint, so loading and saving again adds no body.
    m_groundBody = nullptr;
    for (pvBody* b = m_world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        if (b->GetType() == pv_staticBody) {
            m_groundBody = b;
            break;
        }
    }
    if (m_groundBody == nullptr) {
        pvBodyDef bodyDef;
        m_groundBody = m_world->CreateBody(&bodyDef);
    }
    m_loaded = true;
}

void ViewerScene::Step(Settings* settings) {
    for (const std::string& line : m_messages) {
        PrintLine("%s", line.c_str());
    }
    Test::Step(settings);
}

void ViewerScene::SetDocument(const std::string& path) { g_document = path; }

const std::string& ViewerScene::Document() { return g_document; }

Test* ViewerScene::Create() { return new ViewerScene(g_document); }
