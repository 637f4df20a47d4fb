// The JSON scene serializer: writes a world with its bodies, fixtures, shapes and joints
// to a JSON document (value, string or file) and builds a new world back from one. It
// also keeps optional names for bodies, fixtures and joints, outside the engine objects.
//
// Document layout in short: the top-level object holds the world settings and the
// arrays "body" and "joint"; joints refer to bodies, and gear joints to joints, by their
// position in those arrays. Floats are stored as the eight upper-case hex digits of their
// bits (compact mode, the default) or as plain numbers (readable mode); most keys are
// written only when their value differs from what the reader assumes when they are missing.
//
// Reading treats the document as untrusted input: an object that cannot be built as
// written (wrong value types, bad indices, invalid or non-finite geometry, values the engine
// refuses: a negative friction, restitution, density or mass, limits with the lower above the
// upper, a joint from a body to itself, a gear ratio beyond pv_maxGearRatio in magnitude, a
// negative rope length) is skipped with a one-line diagnostic on standard output; a document
// that is no scene at all gives null.
#ifndef PV_JSON_H
#define PV_JSON_H

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "common/pvMath.h"

class pvWorld;
class pvBody;
class pvFixture;
class pvJoint;

/// Scene serializer. It never owns the worlds it writes or creates; its tables hold raw
/// pointers that are not checked for liveness, so names of destroyed objects must not be
/// looked up (a name is keyed by address and may pass to a new object at that address).
class pvJson {
public:
    /// useReadableFloats false stores floats as hex text of their bits, true as JSON numbers.
    pvJson(bool useReadableFloats = false);
    ~pvJson();

    // --- Writing ---------------------------------------------------------------------------

    /// The document of a whole world; renumbers the body and joint index tables.
    Json::Value pvj(pvWorld* world);
    /// The document of one body with its fixtures.
    Json::Value pvj(pvBody* body);
    /// The document of one fixture with its shape.
    Json::Value pvj(pvFixture* fixture);
    /// The document of one joint; body and joint references use the tables of the last pvj(world).
    Json::Value pvj(pvJoint* joint);

    /// Styled text of the world's document (three-space indentation); "" for a null world.
    std::string writeToString(pvWorld* world);
    /// Writes the text of writeToString to a file (created or truncated); nothing happens when
    /// either argument is null, and a file that cannot be opened is reported on standard output.
    void writeToFile(pvWorld* world, const char* filename);

    // --- Reading ---------------------------------------------------------------------------

    /// Builds a new world, owned by the caller, from a document file; null when the name is
    /// null, the file cannot be opened, the text is not JSON or the document is no scene.
    pvWorld* readFromFile(const char* filename);
    /// Builds a new world, owned by the caller, from document text; null as for files.
    pvWorld* readFromString(const std::string& text);

    /// Builds a world from a parsed document; null (no world created) when it is no scene.
    pvWorld* j2pvWorld(const Json::Value& value);
    /// Adds a body with its fixtures and mass data to the world; null when skipped. The
    /// document's mass data replaces what the fixtures give; an inertia about the origin not
    /// above mass * |centre|^2 leaves the body without rotational inertia. The velocities are
    /// those of the centre of mass as written (a non-zero one wakes a sleeping dynamic body).
    pvBody* j2pvBody(pvWorld* world, const Json::Value& value);
    /// Adds a fixture to the body; null when skipped (no or invalid shape, bad values).
    pvFixture* j2pvFixture(pvBody* body, const Json::Value& value);
    /// Adds a joint between bodies of the last read document; null when skipped.
    pvJoint* j2pvJoint(pvWorld* world, const Json::Value& value);

    // --- Names -----------------------------------------------------------------------------

    /// Inserts or replaces the name of a body (a null name counts as "").
    void setBodyName(pvBody* body, const char* name);
    /// Inserts or replaces the name of a fixture (a null name counts as "").
    void setFixtureName(pvFixture* fixture, const char* name);
    /// Inserts or replaces the name of a joint (a null name counts as "").
    void setJointName(pvJoint* joint, const char* name);

    /// The stored name, or "" when the body has none.
    std::string getBodyName(pvBody* body);
    /// The stored name, or "" when the fixture has none.
    std::string getFixtureName(pvFixture* fixture);
    /// The stored name, or "" when the joint has none.
    std::string getJointName(pvJoint* joint);

    /// The first body in address order whose name is exactly name; null when none.
    pvBody* getBodyByName(const std::string& name);
    /// The first fixture in address order whose name is exactly name; null when none.
    pvFixture* getFixtureByName(const std::string& name);
    /// The first joint in address order whose name is exactly name; null when none.
    pvJoint* getJointByName(const std::string& name);

    /// Appends every body named exactly name, in address order, and returns the array's size.
    int getBodiesByName(const std::string& name, std::vector<pvBody*>& bodies);
    /// Appends every fixture named exactly name, in address order, and returns the array's size.
    int getFixturesByName(const std::string& name, std::vector<pvFixture*>& fixtures);
    /// Appends every joint named exactly name, in address order, and returns the array's size.
    int getJointsByName(const std::string& name, std::vector<pvJoint*>& joints);

    /// The body's index in the last written world document; 0 when it was not in it.
    int lookupBodyIndex(pvBody* body);
    /// The joint's index in the last written world document; 0 when it was not in it.
    int lookupJointIndex(pvJoint* joint);

    // --- Float text ------------------------------------------------------------------------

    /// The eight upper-case hex digits of the float's bit pattern, most significant first.
    static std::string floatToHex(float32 value);
    /// The float whose bit pattern the eight hex digits give (either letter case); 0 for any
    /// other text.
    static float32 hexToFloat(const std::string& text);

protected:
    /// Sets obj[key] by the float encoding: 0, 1, else hex text or (readable) a number.
    void floatToJson(const char* key, float32 value, Json::Value& obj);
    /// index < 0: sets obj[key] by the vector encoding; otherwise element index of the
    /// vector array obj[key] ("x" and "y" arrays).
    void vecToJson(const char* key, const pvVec2& v, Json::Value& obj, int index = -1);

    bool m_readableFloats;
    std::map<pvBody*, int> m_bodyIndex;
    std::map<pvJoint*, int> m_jointIndex;
    std::vector<pvBody*> m_readBodies;
    std::vector<pvJoint*> m_readJoints;
    std::map<pvBody*, std::string> m_bodyNames;
    std::map<pvFixture*, std::string> m_fixtureNames;
    std::map<pvJoint*, std::string> m_jointNames;

private:
    pvBody* readBody(pvWorld* world, const Json::Value& value, const std::string& label);
    pvFixture* readFixture(pvBody* body, const Json::Value& value, const std::string& label);
    pvJoint* readJoint(pvWorld* world, const Json::Value& value, const std::string& label);
};

#endif
