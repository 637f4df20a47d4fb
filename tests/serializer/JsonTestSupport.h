// Helpers shared by the serializer tests: a serializer that shows its read tables, stdout
// capture, a world holding every shape and joint kind, a field-by-field world comparison
// and a document comparison that undoes the list reversal of a read.
#ifndef PV_JSON_TEST_SUPPORT_H
#define PV_JSON_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pvJson.h"

#include "collision/shapes/pvChainShape.h"
#include "collision/shapes/pvCircleShape.h"
#include "collision/shapes/pvEdgeShape.h"
#include "collision/shapes/pvPolygonShape.h"
#include "dynamics/joints/pvDistanceJoint.h"
#include "dynamics/joints/pvFrictionJoint.h"
#include "dynamics/joints/pvGearJoint.h"
#include "dynamics/joints/pvMouseJoint.h"
#include "dynamics/joints/pvPrismaticJoint.h"
#include "dynamics/joints/pvPulleyJoint.h"
#include "dynamics/joints/pvRevoluteJoint.h"
#include "dynamics/joints/pvRopeJoint.h"
#include "dynamics/joints/pvWeldJoint.h"
#include "dynamics/joints/pvWheelJoint.h"
#include "dynamics/pvBody.h"
#include "dynamics/pvFixture.h"
#include "dynamics/pvWorld.h"

/// A serializer whose read tables and encoders the tests may inspect.
class JsonProbe : public pvJson {
public:
    explicit JsonProbe(bool readable = false) : pvJson(readable) {}
    using pvJson::floatToJson;
    using pvJson::vecToJson;
    const std::vector<pvBody*>& readBodies() const { return m_readBodies; }
    const std::vector<pvJoint*>& readJoints() const { return m_readJoints; }
};

/// Runs f and returns what it printed on standard output.
std::string captureStdout(const std::function<void()>& f);

/// A path in the temporary directory that no other test process uses.
std::string tempPath(const std::string& name);

/// Parses JSON text; fails the test when it is not JSON.
Json::Value parseJson(const std::string& text);

/// Counts of a world's lists.
int bodyCount(pvWorld* world);
int fixtureCount(pvBody* body);
int jointCount(pvWorld* world);

/// A world with every shape kind, every joint kind, non-default settings on bodies and
/// fixtures, an off-centre spinning body and names on some objects (stored in names).
pvWorld* buildShowcaseWorld(pvJson* names);

/// Compares a written world with the world read from its document, field by field: bodies
/// and joints are paired through the writer's index tables (after writer.pvj(original)) and
/// the reader's read tables. Values the format does not carry are skipped.
void expectWorldsMatch(pvJson& writer, pvWorld* original, JsonProbe& reader, pvWorld* copy);

/// The document with its body, fixture and joint lists in reverse order (non-gear and gear
/// joints each reversed in their own part) and every index renumbered to match: what the
/// writer produces for the world read from the document.
Json::Value reverseDocument(const Json::Value& doc);

/// Compares two documents member by member. Floats that the engine derives again while
/// building a world (inertia about the origin, anchors kept as world points) may differ in
/// their last bits; everything else must be identical.
void expectDocumentsMatch(const Json::Value& expected, const Json::Value& actual);

#endif
