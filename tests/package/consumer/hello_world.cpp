// A falling box: create a world, add a ground and a body, step it, print where the box is.
#include <cstdio>

#include "pivex.h"

int main() {
    pvWorld world(pvVec2(0.0f, -10.0f));

    pvBodyDef groundDef;
    groundDef.position.Set(0.0f, -10.0f);
    pvBody* ground = world.CreateBody(&groundDef);
    pvPolygonShape groundBox;
    groundBox.SetAsBox(50.0f, 10.0f);
    ground->CreateFixture(&groundBox, 0.0f);

    pvBodyDef boxDef;
    boxDef.type = pv_dynamicBody;
    boxDef.position.Set(0.0f, 4.0f);
    pvBody* box = world.CreateBody(&boxDef);
    pvPolygonShape boxShape;
    boxShape.SetAsBox(1.0f, 1.0f);
    pvFixtureDef fixtureDef;
    fixtureDef.shape = &boxShape;
    fixtureDef.density = 1.0f;
    fixtureDef.friction = 0.3f;
    box->CreateFixture(&fixtureDef);

    for (int32 i = 0; i < 60; ++i) {
        world.Step(1.0f / 60.0f, 8, 3);
        pvVec2 position = box->GetPosition();
        std::printf("%4.2f %4.2f %4.2f\n", position.x, position.y, box->GetAngle());
    }
    return 0;
}
