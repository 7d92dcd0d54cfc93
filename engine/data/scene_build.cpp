// Building a read scene or prefab in a world.
#include <map>

#include "engine/core/application.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/data/project.h"
#include "engine/data/scene_file.h"
#include "engine/data/scene_manager.h"
#include "engine/data/scene_system.h"

namespace engine {

namespace {
// Resolves references written in the file: local ids and paths first, then the world.
class FileResolveContext : public ResolveContext {
  public:
    FileResolveContext(World& world, int fileScope) : world_(world), fileScope_(fileScope) {}

    // The scope of the field being resolved; SetFields sets it before each conversion.
    int scope = 0;
    // Scope, then id, then object. Create fills this and `roots` before any field is resolved.
    std::map<int, std::map<std::string, GameObject*>> ids;
    // A list rather than a map, because several roots may share a name; they are searched in the
    // order they were created.
    std::map<int, std::vector<std::pair<std::string, GameObject*>>> roots;

    // Accepts {ref: ...}, {prefab: ...}, a plain string meaning the same as ref, and a $handle
    // map, which the base class resolves. The size tests make a map with an extra key beside ref
    // or prefab fall through to the later cases.
    Object* ResolveObject(const Value& v, std::string& error) override {
        if (v.is_object() && v.size() == 1 && v.contains("ref")) {
            if (!v["ref"].is_string()) {
                error = "ref names an object by id or path";
                return nullptr;
            }
            return Lookup(v["ref"].get<std::string>(), error);
        }
        if (v.is_object() && v.size() == 1 && v.contains("prefab")) {
            const Value& name = v["prefab"];
            if (!name.is_string()) {
                error = "prefab names a file in prefabs/";
                return nullptr;
            }
            GameObject* t = Resources::LoadPrefab(name.get<std::string>());
            if (!t) error = "no usable prefab \"" + name.get<std::string>() + "\"";
            return t;
        }
        if (v.is_string()) return Lookup(v.get<std::string>(), error);
        if (v.is_object() && v.contains("$handle")) return ResolveContext::ResolveObject(v, error);
        error = "a reference is {ref: id or path}, {prefab: Name} or null";
        return nullptr;
    }

    std::shared_ptr<void> LoadAsset(const std::type_index& type, const std::string& path,
                                    std::string& error) override {
        if (!Application::IsAssetPath(path)) {
            error = "\"" + path + "\" is not a path under the asset folder";
            return nullptr;
        }
        std::string why;
        auto p = LoadAssetUntyped(type, path, why);
        if (!p) error = "missing asset \"" + path + "\"" + (why.empty() ? "" : " (" + why + ")");
        return p;
    }

  private:
    // The nearest match wins: the field's own scope, then the scope of the whole file, then
    // objects that outlive scene loads. An id in the inner scope therefore hides the same id in
    // the file.
    Object* Lookup(const std::string& s, std::string& error) {
        if (GameObject* o = Find(scope, s)) return o;
        if (scope != fileScope_)
            if (GameObject* o = Find(fileScope_, s)) return o;
        if (GameObject* o = FindSurvivor(s)) return o;
        error = "no object with id or path \"" + s + "\"";
        return nullptr;
    }

    // Objects of the scene being replaced are still there while a new one is built, so only
    // objects that survive scene loads are looked at.
    GameObject* FindSurvivor(const std::string& s) {
        std::size_t slash = s.find('/');
        // Without a slash, find gives npos and substr returns the whole string.
        // "Canvas/Panel/Button" splits into the root name "Canvas" and the path "Panel/Button"
        // searched below it.
        std::string first = s.substr(0, slash);
        for (GameObject* root : world_.rootObjects()) {
            if (root->name != first || !world_.SurvivesSceneLoad(*root)) continue;
            if (slash == std::string::npos) return root;
            // When the rest of the path is not below this root, the loop goes on to the next root
            // of the same name.
            if (Transform* t = root->transform().Find(std::string_view(s).substr(slash + 1)))
                return t->gameObject();
        }
        return nullptr;
    }

    GameObject* Find(int sc, const std::string& s) {
        // The whole string is tried as an id before it is split as a path, so an id wins over a
        // root of the same name.
        if (auto it = ids.find(sc); it != ids.end())
            if (auto o = it->second.find(s); o != it->second.end()) return o->second;
        auto it = roots.find(sc);
        if (it == roots.end()) return nullptr;
        std::size_t slash = s.find('/');
        std::string first = s.substr(0, slash);
        for (auto& [name, o] : it->second) {
            if (name != first) continue;
            if (slash == std::string::npos) return o;
            if (Transform* t = o->transform().Find(std::string_view(s).substr(slash + 1)))
                return t->gameObject();
        }
        return nullptr;
    }

    World& world_;
    int fileScope_;
};

class Builder {
  public:
    Builder(World& world, const SceneDocument& doc, BuildResult& result)
        : world_(world), result_(result), ctx_(world, doc.scope), project_(Project()) {}

    // Makes the object, its components and, by recursion, its children, but leaves component
    // fields alone: a reference may name an object further down the file that does not exist yet.
    // Mistakes are recorded and building goes on, so one pass reports as many as it can.
    GameObject* Create(const ObjectDesc& d, Transform* parent) {
        GameObject* go = world_.CreateGameObject(d.name, parent);
        if (d.tag) {
            if (!project_.HasTag(*d.tag))
                Error(d.tagMark, "tag \"" + *d.tag + "\" is not declared in project.yaml");
            else
                go->tag = *d.tag;
        }
        if (d.layer.is_string()) {
            int l = project_.LayerFromName(d.layer.get<std::string>());
            if (l < 0)
                Error(d.layerMark, "layer \"" + d.layer.get<std::string>() +
                                       "\" is not declared in project.yaml");
            else
                go->SetLayer(l);
        } else if (d.layer.is_number_integer()) {
            // Kept in 64 bits until the range is checked; narrowing first could turn a huge number
            // into a valid layer.
            auto l = d.layer.get<std::int64_t>();
            if (l < 0 || l > 31)
                Error(d.layerMark, "a layer number is 0 to 31");
            else
                go->SetLayer(static_cast<int>(l));
        } else if (!d.layer.is_null()) {
            Error(d.layerMark, "layer is a layer name or a number 0 to 31");
        }
        Transform& t = go->transform();
        t.SetLocalPosition(d.position);
        t.SetLocalEulerAngles(d.rotation);
        t.SetLocalScale(d.scale);
        // One object can be known in several scopes, under a different id in each. A repeated id
        // within a scope is an error, and the first object keeps it.
        for (auto& [scope, id] : d.ids) {
            auto& m = ctx_.ids[scope];
            if (!m.emplace(id, go).second) Error(d.idMark, "id \"" + id + "\" is used twice");
        }
        for (auto& [scope, name] : d.pathRoots)
            ctx_.roots[scope].emplace_back(name, go);
        for (const ComponentDesc& cd : d.components) {
            const TypeInfo* type = Types().Find(cd.type);
            if (!type || !type->isComponent()) {
                Error(cd.mark, "unknown component \"" + cd.type + "\"");
                continue;
            }
            if (!type->canCreate()) {
                Error(cd.mark, cd.type + " cannot be placed on an object (it is abstract)");
                continue;
            }
            Component* c = go->AddComponent(*type);
            // A description that leaves `enabled` out, or sets it to true, changes nothing here.
            if (cd.enabled && !*cd.enabled) c->SetEnabled(false);
            // Points into the document, which must therefore stay alive and unchanged until
            // SetFields has run.
            components_.emplace_back(&cd, c);
        }
        for (const ObjectDesc& child : d.children)
            Create(child, &t);
        if (!d.active) go->SetActive(false);
        return go;
    }

    // Second pass, run once every object of the document exists, so references can point forwards,
    // backwards or at their own object.
    void SetFields() {
        for (auto& [cd, c] : components_) {
            const TypeInfo* type = c->type();
            for (const FieldDesc& f : cd->fields) {
                const FieldInfo* info = type->FindField(f.name);
                if (!info) {
                    Error(f.keyMark, cd->type + " has no field \"" + f.name + "\"");
                    continue;
                }
                // Taken from each field, not from the component, so two fields of one component
                // can resolve their references in different scopes.
                ctx_.scope = f.scope;
                std::string error;
                if (!info->type->FromValue(info->address(static_cast<void*>(c)), f.value, ctx_,
                                           error))
                    Error(f.valueMark, cd->type + "." + f.name + ": " + error);
            }
        }
    }

  private:
    void Error(const SourceMark& m, std::string msg) {
        result_.errors.push_back({m, std::move(msg)});
    }

    World& world_;
    BuildResult& result_;
    FileResolveContext ctx_;
    const ProjectSettings& project_;
    std::vector<std::pair<const ComponentDesc*, Component*>> components_;
};

}  // namespace

// Builds all of the document or none of it: when there are errors, the result carries them and no
// roots. A document that already has errors returns before the creation batch is opened, so Begin
// and End stay paired.
BuildResult BuildDocument(World& world, const SceneDocument& doc, Transform* parent) {
    RegisterDataTypes();
    BuildResult result;
    result.errors = doc.errors;
    if (!doc.ok()) return result;
    // Holds back Awake for everything made below, so that no component wakes with its fields still
    // unset.
    world.BeginCreation();
    {
        Builder b(world, doc, result);
        for (const ObjectDesc& d : doc.roots)
            result.roots.push_back(b.Create(d, parent));
        b.SetFields();
    }
    if (!result.ok()) {
        // Never created: destroying them runs no hooks.
        for (GameObject* o : result.roots)
            world.Destroy(o);
        // Destroy is deferred, so these pointers are still valid here but would dangle after the
        // frame ends; the caller must not receive them.
        result.roots.clear();
    }
    // Awake runs from here, after the fields are filled in. It must also stay below the failure
    // branch, so that a rejected build is marked for destruction before the batch closes.
    world.EndCreation();
    return result;
}

}  // namespace engine
