// The scene list, in the order the panel shows it.
#include "TestRegistry.h"

#include <cstring>

#include "Test.h"
#include "tests/CarDemo.h"
#include "tests/ChainDemos.h"
#include "tests/ContactDemos.h"
#include "tests/Conveyors.h"
#include "tests/DistanceDemos.h"
#include "tests/DominosDemo.h"
#include "tests/GearDemos.h"
#include "tests/HingeDemos.h"
#include "tests/HovercarSuspension.h"
#include "tests/MaterialDemos.h"
#include "tests/RayCastDemos.h"
#include "tests/ShapeDemos.h"
#include "tests/StackingDemos.h"
#include "tests/StickyProjectiles.h"
#include "tests/TopdownCarRaceTrack.h"
#include "tests/Trajectories.h"
#include "tests/WalkerDemo.h"
#include "tests/WebRopeDemos.h"

// The row with two nulls ends the table: the functions below stop at the first null createFcn and
// never look at the array's size, so that row must stay last. A row's position is the index
// FindTestEntry returns, so inserting or moving a scene shifts the indices after it. Titles serve
// as lookup keys and should stay distinct; "Conveyor belts" and "Conveyor Belt" differ only in
// case and the final letter, yet are separate scenes.
TestEntry g_testEntries[] = {
    {"Top-down car race", kavo_TopdownCarRaceTrack::Create},
    {"Hovercar suspension", kavo_HovercarSuspension::Create},
    {"Sticky projectiles", kavo_StickyProjectiles::Create},
    {"Trajectories", kavo_Trajectories::Create},
    {"Conveyor belts", kavo_Conveyors::Create},
    {"Ray-Cast", RayCast::Create},
    {"Conveyor Belt", ConveyorBelt::Create},
    {"Gears", Gears::Create},
    {"Convex Hull", ConvexHull::Create},
    {"Varying Restitution", VaryingRestitution::Create},
    {"Tumbler", Tumbler::Create},
    {"Tiles", Tiles::Create},
    {"Dump Shell", DumpShell::Create},
    {"Cantilever", Cantilever::Create},
    {"Character Collision", CharacterCollision::Create},
    {"Edge Test", EdgeTest::Create},
    {"Body Types", BodyTypes::Create},
    {"Shape Editing", ShapeEditing::Create},
    {"Car", Car::Create},
    {"Apply Force", ApplyForce::Create},
    {"Prismatic", Prismatic::Create},
    {"Vertical Stack", VerticalStack::Create},
    {"SphereStack", SphereStack::Create},
    {"Revolute", Revolute::Create},
    {"Pulleys", Pulleys::Create},
    {"Polygon Shapes", PolyShapes::Create},
    {"Web", Web::Create},
    {"RopeJoint", RopeJoint::Create},
    {"One-Sided Platform", OneSidedPlatform::Create},
    {"Pinball", Pinball::Create},
    {"Bullet Test", BulletTest::Create},
    {"Continuous Test", ContinuousTest::Create},
    {"Time of Impact", TimeOfImpact::Create},
    {"Confined", Confined::Create},
    {"Pyramid", Pyramid::Create},
    {"Orvand's Walker", Orvand::Create},
    {"Edge Shapes", EdgeShapes::Create},
    {"PolyCollision", PolyCollision::Create},
    {"Bridge", Bridge::Create},
    {"Breakable", Breakable::Create},
    {"Chain", Chain::Create},
    {"Collision Filtering", CollisionFiltering::Create},
    {"Collision Processing", CollisionProcessing::Create},
    {"Compound Shapes", CompoundShapes::Create},
    {"Distance Test", DistanceTest::Create},
    {"Dominos", Dominos::Create},
    {"Dynamic Tree", DynamicTreeTest::Create},
    {"Sensor Test", SensorTest::Create},
    {"Slider Crank", SliderCrank::Create},
    {"Varying Friction", VaryingFriction::Create},
    {"Add Pair Stress Test", AddPair::Create},
    {nullptr, nullptr},
};

// Catches a row added or lost without the count being looked at.
static_assert(sizeof(g_testEntries) / sizeof(g_testEntries[0]) == 52, "scene rows plus the terminating row");

// The terminating row is not counted, so the 52 rows of g_testEntries give 51. A table without a
// null createFcn would be read past its end.
int32 CountTestEntries(const TestEntry* entries) {
    int32 count = 0;
    while (entries[count].createFcn != nullptr) {
        ++count;
    }
    return count;
}

// Searches from the top for an exact, case-sensitive match, so the first of two equal titles wins.
// "Gears" gives 7, while "gears" gives -1.
int32 FindTestEntry(const TestEntry* entries, const char* title) {
    if (title == nullptr) {
        return -1;
    }
    for (int32 i = 0; entries[i].createFcn != nullptr; ++i) {
        // A row without a name is skipped, since strcmp must not be given null, but it still takes
        // up an index.
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, title) == 0) {
            return i;
        }
    }
    // Callers must test for -1 before using the result as an index.
    return -1;
}
