// Writes a one-body world as a JSON scene document and reads it back.
#include <cstdio>
#include <string>

#include "pivex.h"
#include "pvJson.h"

int main() {
    pvWorld world(pvVec2(0.0f, -10.0f));
    pvBodyDef bd;
    bd.type = pv_dynamicBody;
    pvBody* body = world.CreateBody(&bd);
    pvCircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);

    pvJson json;
    // The name goes in before writing so that the text carries it. The lookup below uses a second
    // pvJson, which can know "ball" only from that text.
    json.setBodyName(body, "ball");
    std::string text = json.writeToString(&world);
    pvJson reader;
    pvWorld* copy = reader.readFromString(text);
    if (copy == nullptr || copy->GetBodyCount() != 1 || reader.getBodyByName("ball") == nullptr) {
        std::printf("round trip failed\n");
        return 1;
    }
    // The caller owns the world that was read.
    delete copy;
    std::printf("round trip ok\n");
    return 0;
}
