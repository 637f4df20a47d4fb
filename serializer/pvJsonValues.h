// internal: not part of the public API
//
// Value encodings of the scene document: the hex text of floats and the checked readers
// that decode one member of a JSON object without ever throwing. The document is untrusted,
// so every reader first tests the JSON type (the JSON library throws when a string or an
// object is read as a number) and records the first problem of an object in a message.
#ifndef PV_JSON_VALUES_H
#define PV_JSON_VALUES_H

#include <json/json.h>

#include <string>
#include <vector>

#include "common/pvMath.h"

/// Eight upper-case hex digits of the float's bits, most significant digit first.
std::string pvjFloatToHex(float32 value);

/// Decodes exactly eight hex digits (either letter case) into the float with those bits;
/// false (and *value untouched) for any other text.
bool pvjHexToFloat(const std::string& text, float32* value);

/// Prints one diagnostic line on standard output.
void pvjDiagnostic(const std::string& line);

/// Reads the members of one JSON object by the document's encodings. A member that is
/// missing or null takes the given default. The first member that cannot be decoded (wrong
/// JSON type, malformed hex, a value outside float range or a non-finite float, an integer
/// out of range) is recorded in the shared error text and every later read only returns its
/// default, so a caller reads all members and then checks Failed() once.
class pvjObjectReader {
public:
    /// object may be any value: a non-object that is not null records an error at once.
    /// path prefixes member names in messages ("circle" gives "circle.radius").
    pvjObjectReader(const Json::Value& object, const std::string& path, std::string* error);

    /// True once any read of this object or of one sharing the error text has failed.
    bool Failed() const { return !m_error->empty(); }

    /// True when the member exists and is not null.
    bool Has(const char* key) const;

    /// Float encoding: integer, hex text or number; the result is always finite.
    float32 Float(const char* key, float32 defaultValue);

    /// Vector encoding: an integer gives (0, 0), an object its "x" and "y" (missing: 0).
    pvVec2 Vector(const char* key);

    /// Vector-array encoding: parallel "x" and "y" arrays of equal length (missing: none).
    std::vector<pvVec2> VectorArray(const char* key);

    /// Bool encoding: true or false only.
    bool Bool(const char* key, bool defaultValue);

    /// An integral JSON number within lo..hi.
    int32 Int(const char* key, int32 defaultValue, int32 lo, int32 hi);

    /// A JSON string.
    std::string String(const char* key);

    /// The member when it is an array, or a null value when it is missing; other types fail.
    const Json::Value& Array(const char* key);

    /// A reader of the member, which must be an object when present.
    pvjObjectReader Object(const char* key);

    /// The message "<name> <problem>", recorded unless an earlier problem is already there.
    void Fail(const char* key, const std::string& problem);

private:
    const Json::Value& Member(const char* key) const;
    std::string Name(const char* key) const;
    bool DecodeFloat(const Json::Value& v, const std::string& name, float32* out);

    const Json::Value* m_object;
    std::string m_path;
    std::string* m_error;
};

#endif
