/*
 * Turns YAML text into a SceneDocument, a plain tree of object descriptions with each problem
 * placed at its line and column. One Session serves one reading: ParseFile loads the text, counts
 * what aliases expand to, then ParseObject builds each object, recursing into children. A prefab
 * key makes Instance run ParseFile again on the prefab's file and copy the result, and ApplyKeys
 * then lays the instance's own keys and overrides on top. Scope numbers keep the ids, paths and
 * references of different files and instances apart. Errors are collected rather than thrown, so
 * callers must check ok() before relying on the document.
 */
#include "engine/data/scene_file.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_manager.h"
#include "engine/data/yaml_util.h"

namespace engine {

namespace {

// Depth starts at 0 for a file's root objects, so 101 levels are accepted and the next is refused.
// Both the counter and ParseObject recurse by level, so the limit also bounds the call stack. A
// prefab's file starts again at 0.
constexpr int kMaxObjectDepth = 100;
// Far beyond any level; YAML aliases can repeat a subtree exponentially (or into itself).
constexpr std::size_t kMaxObjects = 200'000;
// ---- Reading ----

// One reading of a scene or prefab, with the prefabs it pulls in.
class Session {
  public:
    // The options are copied into the session, so the default lookup is filled in without changing
    // the caller's. Instance can then call findAsset without testing it.
    explicit Session(const ParseOptions& options) : options_(options) {
        if (!options_.findAsset)
            options_.findAsset = [](const std::string& p) { return Application::ResolveAsset(p); };
    }

    SceneDocument ParseFile(std::string_view text, const std::string& file, bool prefab);

  private:
    // The result of reading one prefab, kept for failures too, so a prefab used many times is
    // parsed once per session.
    struct Cached {
        bool ok = false;
        ObjectDesc root;
    };

    // Per-file state.
    struct File {
        std::string name;
        // Stamped on every id, path root and field value read from this file, which tells a later
        // lookup whose names they are written in.
        int scope;
        // Points at the errors of the document being filled, so this record must not outlive that
        // document.
        std::vector<LoadError>* errors;
    };

    void Error(File& f, const SourceMark& m, std::string msg) {
        f.errors->push_back({m, std::move(msg)});
    }
    void Error(File& f, const YAML::Node& n, std::string msg) {
        Error(f, yaml::MarkOf(n, f.name), std::move(msg));
    }

    bool ParseObject(File& f, const YAML::Node& node, int depth, ObjectDesc& out);
    // Counting what aliases expand to. An alias is its anchor's node, at the anchor's place in
    // the text, so a subtree's count is kept by that place and each is walked once.
    struct ObjectCounter {
        std::vector<YAML::Node> open;  // the objects around the one being counted
        std::map<int, std::size_t> byPlace;
        // The objects `node` (an object) or `list` (a list of them) hold, aliases expanded,
        // up to kMaxObjects + 1. Prefab instances are counted as they load.
        std::size_t Object(const YAML::Node& node);
        std::size_t List(const YAML::Node& list);
    };
    void ApplyKeys(File& f, const YAML::Node& node, int depth, bool instance, bool inOverride,
                   ObjectDesc& desc);
    void ParseTransform(File& f, const YAML::Node& node, ObjectDesc& desc);
    bool ReadVector(File& f, const YAML::Node& node, Vector3& out, bool allowScalar,
                    const char* what);
    void ParseComponents(File& f, const YAML::Node& node, bool merge, ObjectDesc& desc);
    void ParseComponent(File& f, const YAML::Node& key, const YAML::Node& fields, bool merge,
                        ObjectDesc& desc);
    bool Instance(File& f, const YAML::Node& nameNode, ObjectDesc& out);
    void RemapScopes(ObjectDesc& desc, std::map<int, int>& map);
    void Progress(float p) {
        if (options_.progress) options_.progress(p);
    }

    ParseOptions options_;
    // Numbers are handed out upwards and not reused within a session, both for files and for
    // prefab instances.
    int nextScope_ = 0;
    // Runs on across all files of the session, so a scene and the prefabs parsed for it share one
    // limit.
    std::size_t objectCount_ = 0;
    std::vector<YAML::Node> objectStack_;  // the objects being read, to catch alias cycles
    // The prefabs being parsed now, outermost first. It is empty while the file the caller asked
    // for is read, and progress is reported only then.
    std::vector<std::string> prefabStack_;
    std::map<std::string, Cached> prefabs_;
};

// Reads one file into its own document, under a new scope. It is reentrant: Instance calls it for
// a prefab while an outer call is halfway through its objects. On a failure that concerns the
// whole file it returns early with the error in doc.errors and no roots.
SceneDocument Session::ParseFile(std::string_view text, const std::string& file, bool prefab) {
    SceneDocument doc;
    doc.file = file;
    doc.scope = nextScope_++;
    File f{file, doc.scope, &doc.errors};
    YAML::Node root;
    if (!yaml::LoadDocument(text, file, doc.errors, root)) return doc;
    if (prefabStack_.empty()) Progress(0.3f);
    // Aliases can repeat a subtree exponentially; count what they expand to before building
    // anything, so such a file is refused in moments.
    std::size_t expanded = objectCount_;
    // One counter per file, because its results are kept by position in the text, and a position
    // means nothing in another file.
    ObjectCounter counter;
    if (prefab)
        expanded += counter.Object(root);
    else if (root.IsMap())
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it->first.IsScalar() && it->first.Scalar() == "objects" && it->second.IsSequence())
                expanded += counter.List(it->second);
    // The objects already read in this session are part of the sum, so a prefab can be refused
    // although it is small by itself.
    if (expanded > kMaxObjects) {
        Error(
            f, root,
            "more than " + std::to_string(kMaxObjects) + " objects (aliases repeating too much?)");
        return doc;
    }
    if (prefab) {
        if (!root.IsMap()) {
            Error(f, root,
                  "a prefab file is one object: a map with name, components, children ...");
            return doc;
        }
        ObjectDesc desc;
        if (ParseObject(f, root, 0, desc)) doc.roots.push_back(std::move(desc));
    } else {
        // An empty scene file is valid and gives a document without roots, whereas a prefab must
        // be a map.
        if (root.IsNull()) return doc;
        if (!root.IsMap()) {
            Error(f, root, "a scene file is a map with an objects: list");
            return doc;
        }
        yaml::CheckDuplicateKeys(root, file, doc.errors);
        for (auto it = root.begin(); it != root.end(); ++it) {
            std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
            if (key != "objects") {
                Error(f, it->first, "unknown key \"" + key + "\" (a scene file has objects:)");
                // Unknown keys and wrong types don't stop the reading, so one pass can report
                // several mistakes.
                continue;
            }
            const YAML::Node list = it->second;  // a copy: `it->` hands out a temporary
            if (list.IsNull()) continue;
            if (!list.IsSequence()) {
                Error(f, list, "objects is a list of objects");
                continue;
            }
            // The size is used as a divisor only inside the loop, so an empty list never divides
            // by zero. Item 5 of 10 reports 0.3 + 0.7 * 0.5 = 0.65.
            std::size_t n = list.size(), i = 0;
            for (const YAML::Node& item : list) {
                ObjectDesc desc;
                if (ParseObject(f, item, 0, desc)) doc.roots.push_back(std::move(desc));
                ++i;
                if (prefabStack_.empty())
                    Progress(0.3f + 0.7f * static_cast<float>(i) / static_cast<float>(n));
            }
        }
    }
    // Paths in this file start at its root objects, by the names they have here.
    for (ObjectDesc& r : doc.roots)
        r.pathRoots.emplace_back(doc.scope, r.name);
    return doc;
}

// Counts the object itself plus its children lists. Remembering the count is what keeps this fast:
// with six levels that each list one alias ten times, the tree expands to over a million objects,
// yet each anchored object is walked only once.
std::size_t Session::ObjectCounter::Object(const YAML::Node& node) {
    // Too deep, or an alias inside itself: ParseObject reports those.
    if (open.size() > static_cast<std::size_t>(kMaxObjectDepth) || !node.IsMap()) return 1;
    // Compares node identity, not content, so two equal objects written separately aren't mistaken
    // for a cycle.
    for (const YAML::Node& outer : open)
        if (outer.is(node)) return 1;
    const YAML::Mark mark = node.Mark();
    // A node without a place in the text can't be told from others by position, so its count is
    // neither looked up nor stored.
    if (!mark.is_null())
        if (auto known = byPlace.find(mark.pos); known != byPlace.end()) return known->second;
    open.push_back(node);
    std::size_t count = 1;
    for (auto it = node.begin(); it != node.end() && count <= kMaxObjects; ++it)
        if (it->first.IsScalar() && it->first.Scalar() == "children" && it->second.IsSequence())
            count += List(it->second);
    open.pop_back();
    // Clamping at one above the limit keeps "too many" recognisable while the sums stay small, so
    // they can't overflow however often a subtree repeats.
    count = std::min(count, kMaxObjects + 1);
    if (!mark.is_null()) byPlace[mark.pos] = count;
    return count;
}

std::size_t Session::ObjectCounter::List(const YAML::Node& list) {
    std::size_t count = 0;
    for (auto it = list.begin(); it != list.end() && count <= kMaxObjects; ++it)
        count += Object(*it);
    return std::min(count, kMaxObjects + 1);
}

// Reads one object with its children into `out`. It returns false if anything in the subtree added
// an error, so a bad child also drops its parents, while siblings of the dropped object are still
// read. Callers keep `out` only on true.
bool Session::ParseObject(File& f, const YAML::Node& node, int depth, ObjectDesc& out) {
    if (depth > kMaxObjectDepth) {
        Error(f, node, "objects are nested too deeply");
        return false;
    }
    if (!node.IsMap()) {
        Error(f, node, "an object is a map with name, components, children ...");
        return false;
    }
    for (const YAML::Node& outer : objectStack_)
        if (outer.is(node)) {
            Error(f, node, "an object contains itself (through an alias)");
            return false;
        }
    // Reported only when the limit is first crossed. Later objects fail silently, since otherwise
    // a huge file would add an error for each of them.
    if (++objectCount_ > kMaxObjects) {
        if (objectCount_ == kMaxObjects + 1)
            Error(f, node,
                  "more than " + std::to_string(kMaxObjects) +
                      " objects (aliases repeating too much?)");
        return false;
    }
    objectStack_.push_back(node);
    // Takes the object off the stack on every way out, including the early return when Instance
    // fails. A leftover entry would make a later alias to this object look like a cycle.
    struct Pop {
        std::vector<YAML::Node>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{objectStack_};
    // Taken before the duplicate check, so a repeated key makes the object fail too.
    std::size_t errorsBefore = f.errors->size();
    yaml::CheckDuplicateKeys(node, f.name, *f.errors);
    bool instance = false;
    // The prefab is looked for before the other keys, wherever it stands in the map. Instance
    // overwrites the whole of `out`, so a name or position applied earlier would be lost.
    for (auto it = node.begin(); it != node.end(); ++it)
        if (it->first.IsScalar() && it->first.Scalar() == "prefab") {
            if (!Instance(f, it->second, out)) return false;
            instance = true;
        }
    // Set after Instance, which copied the mark from the prefab's file. Errors about the object
    // itself then point to where it is placed.
    out.mark = yaml::MarkOf(node, f.name);
    ApplyKeys(f, node, depth, instance, false, out);
    return f.errors->size() == errorsBefore;
}

// Lays the keys of one map over `desc`, leaving what isn't mentioned as it was. It serves plain
// objects, instances (`instance`) and entries of an overrides map (`inOverride`). The flags decide
// whether components merge and whether overrides and prefab are accepted as keys.
void Session::ApplyKeys(File& f, const YAML::Node& node, int depth, bool instance, bool inOverride,
                        ObjectDesc& desc) {
    YAML::Node overrides;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const YAML::Node k = it->first;  // a copy: `it->` hands out a temporary
        const YAML::Node v = it->second;
        std::string key = k.IsScalar() ? k.Scalar() : std::string();
        if (key == "name") {
            if (!v.IsScalar())
                Error(f, v, "name is a text");
            else
                desc.name = v.Scalar();
        } else if (key == "id") {
            if (!v.IsScalar() || v.Scalar().empty())
                Error(f, v, "id is a name");
            else {
                // Appended, not replaced: an instance keeps the id its prefab gave it in the
                // prefab's scope and gains another in this file's scope, so references from either
                // file find it.
                desc.ids.emplace_back(f.scope, v.Scalar());
                desc.idMark = yaml::MarkOf(v, f.name);
            }
        } else if (key == "tag") {
            if (!v.IsScalar())
                Error(f, v, "tag is a name declared in project.yaml");
            else {
                desc.tag = v.Scalar();
                desc.tagMark = yaml::MarkOf(v, f.name);
            }
        } else if (key == "layer") {
            if (!v.IsScalar())
                Error(f, v, "layer is a layer name or a number 0 to 31");
            else {
                // Keeps a number as a number and a name as text. Neither the 0 to 31 range nor the
                // name is checked at this point.
                desc.layer = yaml::ValueReader::Scalar(v);
                desc.layerMark = yaml::MarkOf(v, f.name);
            }
        } else if (key == "active") {
            Value b = v.IsScalar() ? yaml::ValueReader::Scalar(v) : Value();
            if (!b.is_boolean())
                Error(f, v, "active is true or false");
            else
                desc.active = b.get<bool>();
        } else if (key == "transform") {
            ParseTransform(f, v, desc);
        } else if (key == "components") {
            // On an instance or override the named components change the ones already there. On a
            // plain object each entry adds a component.
            ParseComponents(f, v, instance || inOverride, desc);
        } else if (key == "children") {
            if (v.IsNull()) continue;
            if (!v.IsSequence()) {
                Error(f, v, "children is a list of objects");
                continue;
            }
            for (const YAML::Node& c : v) {
                ObjectDesc child;
                // Children of an instance are appended after those that came from the prefab.
                if (ParseObject(f, c, depth + 1, child)) desc.children.push_back(std::move(child));
            }
        } else if (key == "prefab" && !inOverride) {
            // Read first, by ParseObject.
        } else if (key == "overrides" && instance && !inOverride) {
            // Held back until the loop ends, so overrides see the object with all its own keys
            // applied, whatever the order in the file. A path can therefore also reach a child
            // added here.
            overrides = v;
        } else {
            Error(f, k,
                  "unknown key \"" + key +
                      (inOverride ? "\" (an override has name, id, tag, layer, active, transform, "
                                    "components, children)"
                                  : "\" (an object has name, id, tag, layer, active, transform, "
                                    "components, children, prefab, overrides)"));
        }
    }
    if (!overrides) return;
    if (overrides.IsNull()) return;
    if (!overrides.IsMap()) {
        Error(f, overrides, "overrides is a map of child path: changes");
        return;
    }
    yaml::CheckDuplicateKeys(overrides, f.name, *f.errors);
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (!it->first.IsScalar()) {
            Error(f, it->first, "an override is addressed by a child path");
            continue;
        }
        // Walks down by child name: "Arm/Hand" finds "Arm" with start 0 and end 3, then "Hand"
        // with start 4 and end 8, and stops as start becomes 9. Empty parts and "." are skipped,
        // so "." addresses the instance's root itself.
        const std::string path = it->first.Scalar();
        ObjectDesc* target = &desc;
        std::size_t start = 0;
        bool found = true;
        while (found && start < path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            std::string part = path.substr(start, end - start);
            start = end + 1;
            if (part.empty() || part == ".") continue;
            found = false;
            // The first child with the name wins. Names are compared as they are now, so an
            // override that renames a child changes the path later entries must use.
            for (ObjectDesc& c : target->children)
                if (c.name == part) {
                    target = &c;
                    found = true;
                    break;
                }
        }
        if (!found) {
            Error(f, it->first, "the prefab has no child \"" + path + "\"");
            continue;
        }
        if (it->second.IsNull()) continue;
        if (!it->second.IsMap()) {
            Error(f, it->second, "an override is a map of changes");
            continue;
        }
        yaml::CheckDuplicateKeys(it->second, f.name, *f.errors);
        // With `instance` false and `inOverride` true, components merge into the existing ones,
        // and a nested prefab or overrides key is reported as unknown.
        ApplyKeys(f, it->second, depth + 1, false, true, *target);
    }
}

// Accepts a list of three numbers, a map of some of x, y and z, or a single number where
// `allowScalar` is set. `out` changes only on success, so a bad value leaves the former vector in
// place.
bool Session::ReadVector(File& f, const YAML::Node& node, Vector3& out, bool allowScalar,
                         const char* what) {
    // The reader's own errors are dropped, so a bad vector gives the one message below, which
    // names the key.
    std::vector<LoadError> ignored;
    yaml::ValueReader reader(f.name, ignored);
    Value v = reader.Read(node);
    if (allowScalar && v.is_number()) {
        float s = v.get<float>();
        out = {s, s, s};
        return true;
    }
    if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) {
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        return true;
    }
    if (v.is_object() && !v.empty()) {
        // Starts from the current value, so {y: 2} over (1, 1, 1) gives (1, 2, 1) and a prefab's
        // other axes survive. The copy keeps a half-read map from reaching `out`.
        Vector3 r = out;
        const char* names[] = {"x", "y", "z"};
        for (auto it = v.begin(); it != v.end(); ++it) {
            int idx = -1;
            for (int i = 0; i < 3; ++i)
                if (it.key() == names[i]) idx = i;
            if (idx < 0 || !it.value().is_number()) {
                Error(f, node, std::string(what) + " has no number \"" + it.key() + "\"");
                return false;
            }
            r[idx] = it.value().get<float>();
        }
        out = r;
        return true;
    }
    Error(f, node,
          std::string(what) + " is a list of 3 numbers" + (allowScalar ? " or one number" : ""));
    return false;
}

void Session::ParseTransform(File& f, const YAML::Node& node, ObjectDesc& desc) {
    if (node.IsNull()) return;
    if (!node.IsMap()) {
        Error(f, node, "transform is a map of position, rotation, scale");
        return;
    }
    yaml::CheckDuplicateKeys(node, f.name, *f.errors);
    for (auto it = node.begin(); it != node.end(); ++it) {
        std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
        if (key == "position")
            ReadVector(f, it->second, desc.position, false, "position");
        else if (key == "rotation")
            ReadVector(f, it->second, desc.rotation, false, "rotation (Euler degrees)");
        else if (key == "scale")
            ReadVector(f, it->second, desc.scale, true, "scale");
        else
            Error(f, it->first,
                  "unknown key \"" + key + "\" (a transform has position, rotation, scale)");
    }
}

// Takes the map form or the list form and passes each entry on to ParseComponent. With `merge`
// set, a list entry goes to the first component of its type if there is one.
void Session::ParseComponents(File& f, const YAML::Node& node, bool merge, ObjectDesc& desc) {
    if (node.IsNull()) return;
    if (node.IsMap()) {
        yaml::CheckDuplicateKeys(node, f.name, *f.errors);
        for (auto it = node.begin(); it != node.end(); ++it)
            ParseComponent(f, it->first, it->second, merge, desc);
        return;
    }
    if (node.IsSequence()) {
        // The list form allows two components of one type on an object.
        for (const YAML::Node& item : node) {
            if (!item.IsMap() || item.size() != 1) {
                Error(f, item, "a component in a list is Type: {fields}");
                continue;
            }
            auto it = item.begin();
            ParseComponent(f, it->first, it->second, merge, desc);
        }
        return;
    }
    Error(f, node, "components is a map of Type: {fields}");
}

// Finds or adds the component, then reads its fields. Neither the type nor the field names are
// checked against registered types here.
void Session::ParseComponent(File& f, const YAML::Node& key, const YAML::Node& fields, bool merge,
                             ObjectDesc& desc) {
    if (!key.IsScalar() || key.Scalar().empty()) {
        Error(f, key, "a component is named by its type");
        return;
    }
    ComponentDesc* target = nullptr;
    if (merge)
        for (ComponentDesc& c : desc.components)
            if (c.type == key.Scalar()) {
                target = &c;
                break;
            }
    if (!target) {
        // A null body still gets this far, so "Light:" with nothing after it adds the component
        // with no fields set. `enabled` stays unset, which differs from an explicit true.
        desc.components.push_back({key.Scalar(), yaml::MarkOf(key, f.name), std::nullopt, {}});
        target = &desc.components.back();
    }
    if (fields.IsNull()) return;
    if (!fields.IsMap()) {
        Error(f, fields, "the fields of " + key.Scalar() + " are a map of name: value");
        return;
    }
    yaml::CheckDuplicateKeys(fields, f.name, *f.errors);
    yaml::ValueReader reader(f.name, *f.errors);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!it->first.IsScalar()) {
            Error(f, it->first, "a field is named");
            continue;
        }
        const std::string name = it->first.Scalar();
        SourceMark keyMark = yaml::MarkOf(it->first, f.name);
        // "enabled" belongs to the component itself, so it never becomes a field.
        if (name == "enabled") {
            Value b = it->second.IsScalar() ? yaml::ValueReader::Scalar(it->second) : Value();
            if (!b.is_boolean())
                Error(f, it->second, "enabled is true or false");
            else
                target->enabled = b.get<bool>();
            continue;
        }
        // The value carries the scope of the file that wrote it. When a scene overrides a prefab's
        // field, references in the new value are looked up among the scene's names, not the
        // prefab's.
        FieldDesc fd{name, reader.Read(it->second), keyMark,
                     yaml::MarkOf(it->second, f.name, keyMark), f.scope};
        bool replaced = false;
        for (FieldDesc& old : target->fields)
            if (old.name == name) {
                // Replaces the whole field with its marks and scope. Lists and maps inside a value
                // aren't merged with the old ones.
                old = fd;
                replaced = true;
            }
        if (!replaced) target->fields.push_back(std::move(fd));
    }
}

// Fills `out` with a copy of the named prefab, parsing its file on first use. It returns false if
// the prefab can't be used.
bool Session::Instance(File& f, const YAML::Node& nameNode, ObjectDesc& out) {
    if (!nameNode.IsScalar() || !Application::IsAssetPath(nameNode.Scalar())) {
        Error(f, nameNode,
              "prefab is the name of a file in prefabs/ (\"Target\" for prefabs/Target.yaml)");
        return false;
    }
    const std::string name = nameNode.Scalar();
    // Only prefabs still being parsed count as a cycle. With A including B and B including A, the
    // message shows "A > B > A". Using one prefab twice side by side is fine.
    for (const std::string& open : prefabStack_)
        if (open == name) {
            std::string chain;
            for (const std::string& s : prefabStack_)
                chain += s + " > ";
            Error(f, nameNode, "prefab \"" + name + "\" includes itself (" + chain + name + ")");
            return false;
        }
    auto cached = prefabs_.find(name);
    if (cached == prefabs_.end()) {
        std::string rel = "prefabs/" + name + ".yaml";
        std::string path = options_.findAsset(rel);
        std::string text, error;
        if (path.empty()) {
            Error(f, nameNode, "no prefab \"" + name + "\" (" + rel + " under the asset folder)");
            return false;
        }
        if (!Application::ReadDataFile(path, text, error)) {
            Error(f, nameNode, "prefab \"" + name + "\": " + error);
            return false;
        }
        // Must surround ParseFile exactly, since the stack drives both the cycle check and the
        // progress reports.
        prefabStack_.push_back(name);
        SceneDocument doc = ParseFile(text, path, true);
        prefabStack_.pop_back();
        Cached c;
        // Any error in the file, or in a prefab nested in it, makes the whole prefab unusable.
        c.ok = doc.ok() && doc.roots.size() == 1;
        if (c.ok) c.root = std::move(doc.roots[0]);
        // A broken prefab is reported once, where it is first used.
        for (LoadError& e : doc.errors)
            f.errors->push_back(std::move(e));
        // Stored only after the nested parse, and also when it failed, so later uses neither read
        // the file nor repeat its errors.
        cached = prefabs_.emplace(name, std::move(c)).first;
    }
    if (!cached->second.ok) {
        if (prefabStack_.empty() && f.errors->empty())
            Error(f, nameNode, "prefab \"" + name + "\" has errors");
        return false;
    }
    // A deep copy, since the caller applies the instance's own keys to it and the cached tree must
    // stay as the file has it.
    out = cached->second.root;
    // Each instance gets its own ids.
    std::map<int, int> scopes;
    // Must run before ApplyKeys adds ids in the placing file's scope, or those would be renumbered
    // as well.
    RemapScopes(out, scopes);
    return true;
}

// Gives a copied tree fresh scopes. `map` is shared by the whole recursion, so parts that had one
// scope still share one afterwards. In a scene with scope 0 and a simple prefab parsed as scope 1,
// the first instance moves to 2 and the second to 3, so an id in one can't be confused with the
// same id in the other.
void Session::RemapScopes(ObjectDesc& desc, std::map<int, int>& map) {
    auto remap = [&](int s) {
        auto it = map.find(s);
        if (it == map.end()) it = map.emplace(s, nextScope_++).first;
        return it->second;
    };
    for (auto& [scope, id] : desc.ids)
        scope = remap(scope);
    for (auto& [scope, name] : desc.pathRoots)
        scope = remap(scope);
    for (ComponentDesc& c : desc.components)
        for (FieldDesc& fd : c.fields)
            fd.scope = remap(fd.scope);
    for (ObjectDesc& c : desc.children)
        RemapScopes(c, map);
}

}  // namespace

SceneDocument ParseSceneText(std::string_view text, const std::string& fileName,
                             const ParseOptions& options) {
    Session s(options);
    return s.ParseFile(text, fileName, false);
}

SceneDocument ParsePrefabText(std::string_view text, const std::string& fileName,
                              const ParseOptions& options) {
    Session s(options);
    return s.ParseFile(text, fileName, true);
}

namespace {
// Adds the file reading to ParseFile. A file that can't be read gives a document with one error at
// 1:1 and no roots, so callers handle it like a syntax error.
SceneDocument ParsePath(const std::string& path, const ParseOptions& options, bool prefab) {
    std::string text, error;
    if (!Application::ReadDataFile(path, text, error)) {
        SceneDocument doc;
        doc.file = path;
        doc.errors.push_back({{path, 1, 1}, error});
        return doc;
    }
    // Reading the file counts as the first tenth. ParseFile reports 0.3 once the YAML is loaded
    // and, for a scene, goes up to 1 over its objects.
    if (options.progress) options.progress(0.1f);
    Session s(options);
    return s.ParseFile(text, path, prefab);
}
}  // namespace

SceneDocument ParseSceneFile(const std::string& path, const ParseOptions& options) {
    return ParsePath(path, options, false);
}

SceneDocument ParsePrefabFile(const std::string& path, const ParseOptions& options) {
    return ParsePath(path, options, true);
}

}  // namespace engine
