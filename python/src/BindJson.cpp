// pivex.json.Serializer: the scene serializer pvJson for Python. Documents are written and
// read by pvJson itself; the name tables are kept here, by cell, so that a name never
// refers to a destroyed object (pvJson's own tables hold raw pointers and are filled only
// for the length of one call). Reader messages are caught from standard output: failures
// raise with them, skipped objects become warnings, and all of them stay in `messages`.
#include <pybind11/stl.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "WorldCore.h"
#include "pvJson.h"

namespace pivex_py {

namespace {

// Read throws this when the reader yields no world; BindJson registers it with pybind11, so Python
// sees a ValueError subclass.
class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Holds its own reference to the Python warning class. BindJson sets it, and Read passes it to
// PyErr_WarnEx, so binding has to run before any read.
PyObject* g_jsonWarning = nullptr;

// pvJson with access to its tables, so that they can be filled and emptied around a call.
class JsonCore : public pvJson {
  public:
    using pvJson::pvJson;

    // The name tables are input to a write and output of a read, and the index tables are output
    // of a write. Serializer calls this before and after each pass, so entries of one world never
    // leak into the next.
    void ClearTables() {
        m_bodyIndex.clear();
        m_jointIndex.clear();
        m_readBodies.clear();
        m_readJoints.clear();
        m_bodyNames.clear();
        m_fixtureNames.clear();
        m_jointNames.clear();
    }
    bool readable() const { return m_readableFloats; }

    using pvJson::m_bodyIndex;
    using pvJson::m_bodyNames;
    using pvJson::m_fixtureNames;
    using pvJson::m_jointIndex;
    using pvJson::m_jointNames;
};

// Sends std::cout into a string while it lives.
class CoutCapture {
  public:
    // Swapping the buffer in the initialiser needs m_text to be built already, which is why m_text
    // is declared before m_old. The swap affects the whole process: text that other threads print
    // to std::cout meanwhile is captured too.
    CoutCapture() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
    // Runs before m_text is destroyed, so std::cout never points at a dead buffer. Nested captures
    // have to end in reverse order of their creation.
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    // Splits the captured text at newlines and drops empty lines: "a\n\nb\n" gives "a" and "b".
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(m_text.str());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

  private:
    std::ostringstream m_text;
    std::streambuf* m_old;
};

// Puts a newline between lines but none at the end; no lines give an empty string, which Read
// treats as having no message.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// Notes stay in m_messages, but Read raises no warning for them. With a start position of 0, rfind
// can match only at the beginning, so this is a prefix test.
bool IsNote(const std::string& line) {
    return line.rfind("Note: ", 0) == 0 || line == "Recreated behaviour may differ from original.";
}

// Going through os.fspath lets callers pass a str or an os.PathLike object; a value such as an int
// raises TypeError here, before the tables or messages are touched.
std::string PathText(const py::object& path) {
    return py::str(py::module_::import("os").attr("fspath")(path));
}

// error_already_set takes over the pending Python error, so the error has to be set before the
// throw.
[[noreturn]] void RaiseOsError(const std::string& message) {
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// Holding the cell keeps its address from being reused while the entry exists, which makes the raw
// Cell pointer a sound map key.
struct NameEntry {
    CellPtr cell;
    std::string name;
};

class Serializer {
  public:
    explicit Serializer(bool readableFloats) : m_json(readableFloats) {}

    bool readable() const { return m_json.readable(); }
    const std::vector<std::string>& messages() const { return m_messages; }

    std::string WriteToString(WorldCore& world) {
        // Write ignores what its callable returns, so the lambda hands the text out through this
        // local.
        std::string text;
        Write(world, [&] { text = m_json.writeToString(world.world()); });
        return text;
    }

    void WriteToFile(WorldCore& world, const py::object& path) {
        std::string file = PathText(path);
        Write(world, [&] { m_json.writeToFile(world.world(), file.c_str()); });
        // An open failure is recognised by the line pvJson prints, not by a return value. Changing
        // that wording in pvJson would turn the OSError into a silent return.
        for (const std::string& line : m_messages) {
            if (line.rfind("Could not open file", 0) == 0) RaiseOsError(line);
        }
    }

    py::object ReadFromString(const std::string& text) {
        return Read([&] { return m_json.readFromString(text); });
    }

    py::object ReadFromFile(const py::object& path) {
        std::string file = PathText(path);
        return Read([&] { return m_json.readFromFile(file.c_str()); });
    }

    // Naming an object again replaces its earlier name, and several objects may share one name. A
    // null object pointer in the cell marks a destroyed object.
    void SetName(Kind kind, const Handle& h, const std::string& name) {
        if (h.cell->object == nullptr) throw DestroyedError("cannot name a destroyed object");
        m_names[static_cast<int>(kind)][h.cell.get()] = NameEntry{h.cell, name};
    }

    std::string GetName(Kind kind, const Handle& h) {
        // Dropping dead entries first means that a handle to a destroyed object gets an empty name
        // instead of its old one.
        Purge(kind);
        auto& names = m_names[static_cast<int>(kind)];
        auto it = names.find(h.cell.get());
        return it == names.end() ? std::string() : it->second.name;
    }

    /// The live objects with exactly this name, in the order of their addresses.
    std::vector<CellPtr> Named(Kind kind, const std::string& name) {
        // The search covers every world this serializer holds names for, not just the last one
        // read or written.
        Purge(kind);
        std::vector<CellPtr> out;
        for (auto& entry : m_names[static_cast<int>(kind)]) {
            if (entry.second.name == name) out.push_back(entry.second.cell);
        }
        // The map is ordered by cell address, so the result is sorted again by object address.
        // std::less gives a total order even for pointers to unrelated objects, which a plain <
        // does not promise.
        std::sort(out.begin(), out.end(), [](const CellPtr& a, const CellPtr& b) {
            return std::less<const void*>()(a->object, b->object);
        });
        return out;
    }

    // Looks the handle up in the tables of the last write. The expired test matters because a
    // freed cell's address may later belong to a new cell, which would otherwise inherit the old
    // index. An object destroyed since the write also gives 0. Kinds other than body use the joint
    // table.
    int IndexOf(Kind kind, const Handle& h) const {
        const auto& index = kind == Kind::body ? m_bodyIndex : m_jointIndex;
        auto it = index.find(h.cell.get());
        if (it == index.end() || it->second.first.expired() || h.cell->object == nullptr) return 0;
        return it->second.second;
    }

  private:
    using IndexTable = std::map<const Cell*, std::pair<std::weak_ptr<Cell>, int>>;

    // Names of destroyed objects are removed lazily, when a kind is next queried or written. erase
    // returns the following iterator, so the loop header must not advance it as well.
    void Purge(Kind kind) {
        auto& names = m_names[static_cast<int>(kind)];
        for (auto it = names.begin(); it != names.end();) {
            it = it->second.cell->object == nullptr ? names.erase(it) : std::next(it);
        }
    }

    // Fills pvJson's name tables, runs the given call with output captured, then turns the
    // resulting index tables from raw pointers into cells. If the call throws, the messages and
    // indices of the previous write or read stay as they were.
    template <class F>
    void Write(WorldCore& world, F&& write) {
        m_json.ClearTables();
        // Only names of this world's live objects go into the document.
        for (int k = 0; k < 3; ++k) {
            Purge(static_cast<Kind>(k));
            for (auto& entry : m_names[k]) {
                Cell& cell = *entry.second.cell;
                // One serializer may hold names for several worlds; pointers into another world
                // have no place in this document.
                if (cell.core != &world) continue;
                // The values 0, 1 and 2 of k have to match body, fixture and joint in Kind, since
                // each cast relies on the type the cell really points to.
                if (k == 0) m_json.m_bodyNames[static_cast<pvBody*>(cell.object)] = entry.second.name;
                if (k == 1) m_json.m_fixtureNames[static_cast<pvFixture*>(cell.object)] = entry.second.name;
                if (k == 2) m_json.m_jointNames[static_cast<pvJoint*>(cell.object)] = entry.second.name;
            }
        }
        {
            CoutCapture capture;
            try {
                write();
            } catch (...) {
                m_json.ClearTables();
                throw;
            }
            // The text has to be taken before the block ends, because the capture is destroyed
            // there.
            m_messages = capture.Lines();
        }
        m_bodyIndex.clear();
        m_jointIndex.clear();
        // This must come before the final ClearTables, which empties the source. A body that
        // pvJson numbered 3 is stored under its cell as 3, and IndexOf then returns 3.
        for (auto& entry : m_json.m_bodyIndex) {
            const CellPtr& cell = world.CellOf(Kind::body, entry.first);
            m_bodyIndex[cell.get()] = {cell, entry.second};
        }
        for (auto& entry : m_json.m_jointIndex) {
            const CellPtr& cell = world.CellOf(Kind::joint, entry.first);
            m_jointIndex[cell.get()] = {cell, entry.second};
        }
        m_json.ClearTables();
    }

    // Runs the reader with output captured, wraps the raw world in a Python object and moves the
    // names it found over to cells. Names already held for other worlds are kept, and the index
    // tables still describe the last write.
    template <class F>
    py::object Read(F&& read) {
        m_json.ClearTables();
        pvWorld* raw = nullptr;
        {
            CoutCapture capture;
            try {
                raw = read();
            } catch (...) {
                m_json.ClearTables();
                throw;
            }
            m_messages = capture.Lines();
        }
        // The message is the only sign of the cause: text starting with the open failure becomes
        // OSError, anything else JsonError, with a fallback text when the reader printed nothing.
        if (raw == nullptr) {
            m_json.ClearTables();
            std::string message = Joined(m_messages);
            if (message.rfind("Could not open file", 0) == 0) RaiseOsError(message);
            throw JsonError(message.empty() ? "the document is not a scene" : message);
        }
        // The unique_ptr takes ownership of the raw world at once, so a later exception still
        // frees it. Cells are requested only after this, from the core that the Python object
        // owns.
        py::object world = py::cast(std::make_unique<WorldCore>(std::unique_ptr<pvWorld>(raw)));
        WorldCore& core = world.cast<WorldCore&>();
        for (auto& e : m_json.m_bodyNames) AddName(core, Kind::body, e.first, e.second);
        for (auto& e : m_json.m_fixtureNames) AddName(core, Kind::fixture, e.first, e.second);
        for (auto& e : m_json.m_jointNames) AddName(core, Kind::joint, e.first, e.second);
        m_json.ClearTables();
        for (const std::string& line : m_messages) {
            // PyErr_WarnEx returns a negative value when a Python warning filter turns the warning
            // into an error. The read then raises and returns no world, even though loading
            // succeeded.
            if (!IsNote(line) && PyErr_WarnEx(g_jsonWarning, line.c_str(), 1) < 0) throw py::error_already_set();
        }
        return world;
    }

    // Unlike SetName, this skips empty names, so an unnamed object in a document leaves no entry.
    void AddName(WorldCore& core, Kind kind, void* object, const std::string& name) {
        if (object == nullptr || name.empty()) return;
        const CellPtr& cell = core.CellOf(kind, object);
        m_names[static_cast<int>(kind)][cell.get()] = NameEntry{cell, name};
    }

    JsonCore m_json;
    // Indexed by the numeric value of Kind. These entries own their cells, while the index tables
    // hold only weak references and so do not prolong a cell's life.
    std::map<const Cell*, NameEntry> m_names[3];
    IndexTable m_bodyIndex, m_jointIndex;
    std::vector<std::string> m_messages;
};

// HandleOf is chosen by the static pointer type, so the object is cast back according to its kind
// to get the matching handle class.
py::object FirstNamed(Serializer& s, Kind kind, const std::string& name) {
    std::vector<CellPtr> cells = s.Named(kind, name);
    if (cells.empty()) return py::none();
    const Cell& c = *cells.front();
    if (kind == Kind::body) return c.core->HandleOf(static_cast<pvBody*>(c.object));
    if (kind == Kind::fixture) return c.core->HandleOf(static_cast<pvFixture*>(c.object));
    return c.core->HandleOf(static_cast<pvJoint*>(c.object));
}

// Gives an empty list, not None, when nothing matches.
py::list AllNamed(Serializer& s, Kind kind, const std::string& name) {
    py::list out;
    for (const CellPtr& c : s.Named(kind, name)) {
        if (kind == Kind::body) out.append(c->core->HandleOf(static_cast<pvBody*>(c->object)));
        if (kind == Kind::fixture) out.append(c->core->HandleOf(static_cast<pvFixture*>(c->object)));
        if (kind == Kind::joint) out.append(c->core->HandleOf(static_cast<pvJoint*>(c->object)));
    }
    return out;
}

// Defines four Python methods per kind: "body" and "bodies" give set_body_name, get_body_name,
// get_body_by_name and get_bodies_by_name. H has to be the handle class of kind, because
// pybind11's argument check against H is what keeps a joint from being stored as a body.
template <class H>
void NameMethods(py::class_<Serializer>& cls, Kind kind, const char* what, const char* plural) {
    std::string w(what), p(plural);
    cls.def(
           ("set_" + w + "_name").c_str(),
           [kind](Serializer& s, const H& h, const std::string& name) { s.SetName(kind, h, name); },
           py::arg(what), py::arg("name"))
        .def(
            ("get_" + w + "_name").c_str(), [kind](Serializer& s, const H& h) { return s.GetName(kind, h); },
            py::arg(what), "The name, or '' when it has none.")
        .def(
            ("get_" + w + "_by_name").c_str(),
            [kind](Serializer& s, const std::string& name) { return FirstNamed(s, kind, name); }, py::arg("name"),
            "The first live object (in address order) with exactly this name, or None.")
        .def(
            ("get_" + p + "_by_name").c_str(),
            [kind](Serializer& s, const std::string& name) { return AllNamed(s, kind, name); }, py::arg("name"),
            "Every live object with exactly this name, in address order.");
}

}  // namespace

void BindJson(py::module_& m) {
    py::object jsonError = py::register_exception<JsonError>(m, "JsonError", PyExc_ValueError);
    jsonError.attr("__module__") = "pivex.json";
    // PyErr_NewException returns a new reference, which the global keeps; setting the module
    // attribute takes a separate one.
    g_jsonWarning = PyErr_NewException("pivex.json.JsonWarning", PyExc_UserWarning, nullptr);
    m.attr("JsonWarning") = py::handle(g_jsonWarning);

    py::class_<Serializer> cls(m, "Serializer",
                               "The JSON scene serializer: writes worlds to scene documents and builds worlds "
                               "from them, with optional names on bodies, fixtures and joints.");
    cls.def(py::init<bool>(), py::arg("readable_floats") = false,
            "readable_floats False stores floats as the hex text of their bits (exact), True as numbers.")
        .def_property_readonly("readable_floats", &Serializer::readable)
        .def_property_readonly("messages", &Serializer::messages,
                               "The lines the last read or write printed (notes and skipped objects).")
        .def("write_to_string", &Serializer::WriteToString, py::arg("world"), "The world's document as text.")
        .def("write_to_file", &Serializer::WriteToFile, py::arg("world"), py::arg("filename"))
        .def("read_from_string", &Serializer::ReadFromString, py::arg("text"),
             "A new World built from a document; JsonError with the reader's message when it is none.")
        .def("read_from_file", &Serializer::ReadFromFile, py::arg("filename"),
             "A new World built from a document file; OSError when it cannot be opened, JsonError when it is "
             "no document.")
        .def(
            "lookup_body_index", [](const Serializer& s, const BodyHandle& h) { return s.IndexOf(Kind::body, h); },
            py::arg("body"), "The body's index in the last written document; 0 when it was not in it.")
        .def(
            "lookup_joint_index", [](const Serializer& s, const JointHandle& h) { return s.IndexOf(Kind::joint, h); },
            py::arg("joint"), "The joint's index in the last written document; 0 when it was not in it.")
        .def_static("float_to_hex", &pvJson::floatToHex, py::arg("value"),
                    "The eight upper-case hex digits of a float32's bits.")
        .def_static("hex_to_float", &pvJson::hexToFloat, py::arg("text"));
    NameMethods<BodyHandle>(cls, Kind::body, "body", "bodies");
    NameMethods<FixtureHandle>(cls, Kind::fixture, "fixture", "fixtures");
    NameMethods<JointHandle>(cls, Kind::joint, "joint", "joints");
}

}  // namespace pivex_py
