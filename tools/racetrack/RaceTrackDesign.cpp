#include "RaceTrackDesign.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"
#include "pvJson.h"

namespace {

// The two hairpins: centres and the radius of their centre line.
const pvVec2 kTopTurnCenter(-40.0f, 80.0f);
const pvVec2 kBottomTurnCenter(-40.0f, -60.0f);
constexpr float32 kTurnRadius = 40.0f;
constexpr int32 kTurnSegments = 36;  // 5 degrees each

// The start straight runs along x = 0 from the bottom hairpin (y = -60) to the top one
// (y = 80); the back straight along x = -80, pulled in towards the infield by up to
// kBackBend at its middle.
constexpr float32 kStraightBottom = -60.0f;
constexpr float32 kStraightTop = 80.0f;
constexpr float32 kStraightStep = 10.0f;
constexpr float32 kBackX = -80.0f;
constexpr float32 kBackBend = 18.0f;
constexpr int32 kBackSegments = 28;

// Barrels stand this far from the centre line, alternately on the left and the right.
constexpr float32 kBarrelOffset = 9.5f;
constexpr float32 kBarrelRadius = 1.0f;

pvVec2 TurnPoint(const pvVec2& center, float32 angle) {
    return center + kTurnRadius * pvVec2(std::cos(angle), std::sin(angle));
}

// Unit normal pointing to the left of the direction of travel at vertex i of a closed
// polyline, along the bisector of the two segments' normals and scaled so that an offset
// by it keeps both segments at the same distance (a mitre).
pvVec2 LeftMitre(const std::vector<pvVec2>& line, size_t i) {
    size_t n = line.size();
    pvVec2 d1 = line[i] - line[(i + n - 1) % n];
    pvVec2 d2 = line[(i + 1) % n] - line[i];
    d1.Normalize();
    d2.Normalize();
    pvVec2 n1(-d1.y, d1.x);
    pvVec2 n2(-d2.y, d2.x);
    pvVec2 m = n1 + n2;
    m.Normalize();
    return (1.0f / pvDot(m, n1)) * m;
}

std::vector<pvVec2> Offset(const std::vector<pvVec2>& line, float32 distance) {
    std::vector<pvVec2> out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        out.push_back(line[i] + distance * LeftMitre(line, i));
    }
    return out;
}

pvFixture* AddLoop(pvBody* body, const std::vector<pvVec2>& vertices, pvJson* names, const char* name) {
    pvChainShape chain;
    chain.CreateLoop(vertices.data(), int32(vertices.size()));
    pvFixtureDef fd;
    fd.shape = &chain;
    fd.friction = 0.3f;
    pvFixture* fixture = body->CreateFixture(&fd);
    names->setFixtureName(fixture, name);
    return fixture;
}

// A puddle: an eight-sided oval, 8 m long along the track and wide enough to reach over
// both walls, so that no line through it stays dry.
void AddPuddle(pvBody* body, const pvVec2& center, const pvVec2& along, pvJson* names) {
    const float32 halfLength = 4.0f;
    const float32 halfAcross = kRaceTrackHalfWidth + 1.5f;
    pvVec2 across(-along.y, along.x);
    pvVec2 vertices[8];
    for (int32 k = 0; k < 8; ++k) {
        float32 a = float32(k) * 0.25f * pv_pi;
        vertices[k] = center + (halfLength * std::cos(a)) * along + (halfAcross * std::sin(a)) * across;
    }
    pvPolygonShape shape;
    shape.Set(vertices, 8);
    pvFixtureDef fd;
    fd.shape = &shape;
    fd.isSensor = true;
    fd.friction = 0.0f;
    names->setFixtureName(body->CreateFixture(&fd), "water");
}

}  // namespace

std::vector<pvVec2> RaceTrackCenterline() {
    std::vector<pvVec2> line;
    // Start straight, from the origin up to the top hairpin.
    for (float32 y = 0.0f; y < kStraightTop; y += kStraightStep) {
        line.push_back(pvVec2(0.0f, y));
    }
    // Top hairpin, turning left from heading north to heading south.
    for (int32 i = 0; i < kTurnSegments; ++i) {
        line.push_back(TurnPoint(kTopTurnCenter, pv_pi * float32(i) / float32(kTurnSegments)));
    }
    // Back straight, south, bent in by kBackBend at the middle; the bend leaves both ends
    // with the straight's own direction, so the hairpins join it without a kink.
    for (int32 i = 0; i < kBackSegments; ++i) {
        float32 s = float32(i) / float32(kBackSegments);
        float32 x = kBackX + 0.5f * kBackBend * (1.0f - std::cos(2.0f * pv_pi * s));
        line.push_back(pvVec2(x, kStraightTop + s * (kStraightBottom - kStraightTop)));
    }
    // Bottom hairpin, from heading south back to heading north.
    for (int32 i = 0; i < kTurnSegments; ++i) {
        line.push_back(TurnPoint(kBottomTurnCenter, pv_pi + pv_pi * float32(i) / float32(kTurnSegments)));
    }
    // Start straight again, up to just before the origin.
    for (float32 y = kStraightBottom; y < 0.0f; y += kStraightStep) {
        line.push_back(pvVec2(0.0f, y));
    }
    return line;
}

float32 RaceTrackLapLength() {
    std::vector<pvVec2> line = RaceTrackCenterline();
    float32 length = 0.0f;
    for (size_t i = 0; i < line.size(); ++i) {
        length += pvDistance(line[i], line[(i + 1) % line.size()]);
    }
    return length;
}

void BuildRaceTrack(pvWorld* world, pvJson* names) {
    std::vector<pvVec2> line = RaceTrackCenterline();

    pvBodyDef trackDef;
    pvBody* track = world->CreateBody(&trackDef);
    names->setBodyName(track, "track");

    // Left of the direction of travel is the infield.
    AddLoop(track, Offset(line, -kRaceTrackHalfWidth), names, "outer wall");
    AddLoop(track, Offset(line, kRaceTrackHalfWidth), names, "inner wall");

    // Puddles: on the start straight, in the top hairpin, at the inward bend of the back
    // straight and in the bottom hairpin.
    const float32 top = pv_pi / 3.0f;
    const float32 bottom = 4.0f * pv_pi / 3.0f;
    AddPuddle(track, pvVec2(0.0f, 45.0f), pvVec2(0.0f, 1.0f), names);
    AddPuddle(track, TurnPoint(kTopTurnCenter, top), pvVec2(-std::sin(top), std::cos(top)), names);
    AddPuddle(track, pvVec2(kBackX + kBackBend, 0.5f * (kStraightTop + kStraightBottom)), pvVec2(0.0f, -1.0f),
              names);
    AddPuddle(track, TurnPoint(kBottomTurnCenter, bottom), pvVec2(-std::sin(bottom), std::cos(bottom)), names);

    // The start line, just behind the car's rear axle.
    {
        pvPolygonShape shape;
        shape.SetAsBox(kRaceTrackHalfWidth, 0.25f, pvVec2(0.0f, -2.0f), 0.0f);
        pvFixtureDef fd;
        fd.shape = &shape;
        fd.isSensor = true;
        fd.friction = 0.0f;
        names->setFixtureName(track->CreateFixture(&fd), "start line");
    }

    // Barrels beside the racing line, spread round the lap clear of the start area.
    const size_t first = 12;
    const size_t spacing = (line.size() - 2 * first) / size_t(kRaceTrackBarrelCount - 1);
    for (int32 b = 0; b < kRaceTrackBarrelCount; ++b) {
        size_t i = first + size_t(b) * spacing;
        pvVec2 left = LeftMitre(line, i);
        left.Normalize();
        float32 side = (b % 2 == 0) ? 1.0f : -1.0f;

        pvBodyDef bd;
        bd.type = pv_dynamicBody;
        bd.position = line[i] + (side * kBarrelOffset) * left;
        pvBody* barrel = world->CreateBody(&bd);
        pvCircleShape shape;
        shape.m_radius = kBarrelRadius;
        pvFixtureDef fd;
        fd.shape = &shape;
        fd.density = 2.0f;
        fd.friction = 0.5f;
        fd.restitution = 0.3f;
        barrel->CreateFixture(&fd);
        names->setBodyName(barrel, "barrel");
    }
}

std::string RaceTrackDocument() {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvJson json;
    BuildRaceTrack(&world, &json);
    return json.writeToString(&world);
}

bool WriteRaceTrack(const char* path) {
    pvWorld world(pvVec2(0.0f, 0.0f));
    pvJson json;
    BuildRaceTrack(&world, &json);
    json.writeToFile(&world, path);

    // The writer reports a file it cannot open but returns nothing: read the file back.
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return written == json.writeToString(&world);
}
