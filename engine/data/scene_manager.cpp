/*
 * Switches scenes and keeps prefab templates, both built from YAML files under the asset folder,
 * and checks those files in bulk. A requested scene name waits until PostLateUpdate, where Switch
 * parses or takes the document, builds it inside an open creation batch and marks the old roots
 * for destruction. EndFrame then closes the batch, so the new objects get their creation steps
 * after the old ones are gone. Prefabs are built once into an inactive template that survives
 * scene loads, and instances are copies of it. Scene switching and building stay on the main
 * thread; a background load only parses on its own thread.
 */
#include "engine/data/scene_manager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <tuple>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/data/project.h"
#include "engine/data/record_file.h"
#include "engine/data/scene_system.h"

namespace engine {

namespace {

// Scene and prefab names become paths; keep them inside the asset folder.
bool IsSafeName(std::string_view n) {
    // Slashes inside a name are allowed, so "town/inn" becomes scenes/town/inn.yaml. Two dots are
    // refused anywhere, which also rules out a name like "a..b".
    if (n.empty() || n.front() == '/' || n.find("..") != std::string_view::npos) return false;
    for (char c : n)
        if (c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

void LogErrors(const char* who, const std::vector<LoadError>& errors) {
    for (const LoadError& e : errors)
        Log::Error(Str(who, " ", e.ToString()));
}

// Roots a scene switch replaces. Roots marked with DontDestroyOnLoad are left out, which includes
// the prefab templates.
std::vector<GameObject*> SceneRoots(World& world) {
    std::vector<GameObject*> out;
    for (GameObject* o : world.rootObjects())
        if (!world.SurvivesSceneLoad(*o)) out.push_back(o);
    return out;
}

}  // namespace

// Returns an empty string both for a refused name and for a file that cannot be resolved, so
// callers test emptiness to learn whether a scene exists.
std::string ScenePath(std::string_view name) {
    if (!IsSafeName(name)) return {};
    return Application::ResolveAsset("scenes/" + std::string(name) + ".yaml");
}

// ---- Background loads ----

class SceneManagerSystem::Load final : public AsyncOperation {
  public:
    explicit Load(std::string name) : name_(std::move(name)) {}
    // The reading thread writes to this object's members through a captured this, so it has to end
    // before they are destroyed. Dropping the last reference to an unfinished load therefore
    // blocks until its parse is through.
    ~Load() override {
        if (thread_.joinable()) thread_.join();
    }
    // Stays at 0.9 at most until Finish, since parsing is only part of the load. A parse that is
    // half done reports 0.9 * 0.5 = 0.45, and 1 appears once the switch has completed or failed.
    float progress() const override { return done_ ? 1.0f : std::min(progress_.load(), 0.9f); }
    bool isDone() const override { return done_; }

    void Start(std::string path) {
        auto parse = [this, path = std::move(path)] {
            ParseOptions options;
            options.progress = [this](float p) {
                float v = 0.9f * p;
                // Lower reports are dropped so the value never moves backwards. A separate load
                // and store is enough because only the parsing code writes it.
                if (v > progress_.load()) progress_.store(v);
            };
            doc_ = ParseSceneFile(path, options);
            progress_.store(0.9f);
            // Stored last, with release order, so a reader that sees true through the acquire load
            // in parsed() also sees the finished document.
            parsed_.store(true, std::memory_order_release);
        };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        parse();  // a browser build without threads parses at once; the switch still waits
#else
        thread_ = std::thread(std::move(parse));
#endif
    }
    bool parsed() const {
        return parsed_.load(std::memory_order_acquire);
    }
    // Blocks until the reading thread is through.
    void WaitUntilParsed() {
        if (thread_.joinable()) thread_.join();
    }
    // Moves the document out, so it can be taken once. The join makes it valid even if parsed()
    // was not asked first; without a thread there is nothing to join and the parse has already
    // run.
    SceneDocument TakeDocument() {
        if (thread_.joinable()) thread_.join();
        return std::move(doc_);
    }
    // Marks the operation over, whether or not the scene changed: a missing file or a failed build
    // ends here too. The flag is a plain bool because the reading thread never touches it.
    void Finish() {
        done_ = true;
    }
    const std::string& name() const {
        return name_;
    }

  private:
    std::string name_;
    std::thread thread_;
    SceneDocument doc_;
    std::atomic<float> progress_{0};
    std::atomic<bool> parsed_{false};
    bool done_ = false;
};

// ---- The system ----

SceneManagerSystem::SceneManagerSystem(World& world) : world_(world) {
    RegisterDataTypes();
}

SceneManagerSystem::~SceneManagerSystem() {
    // A switch that was built but not yet committed left a creation batch open in the world.
    // Closing it here keeps BeginCreation and EndCreation paired.
    if (committing_) world_.EndCreation();
}

// Checks only that the file exists; true means the request was accepted. Errors inside the file
// show up later in PostLateUpdate and are logged there, with the current scene kept.
bool SceneManagerSystem::LoadScene(std::string_view name) {
    if (ScenePath(name).empty()) {
        Log::Error(Str("SceneManager::LoadScene no scene \"", name, "\" (scenes/", name,
                       ".yaml); the current scene stays"));
        return false;
    }
    // One slot, not a queue: a second call before the switch replaces the first.
    pendingSync_ = std::string(name);
    return true;
}

std::shared_ptr<AsyncOperation> SceneManagerSystem::LoadSceneAsync(std::string_view name) {
    auto load = std::make_shared<Load>(std::string(name));
    std::string path = ScenePath(name);
    if (path.empty()) {
        Log::Error(Str("SceneManager::LoadSceneAsync no scene \"", name, "\" (scenes/", name,
                       ".yaml); the current scene stays"));
        // Finished at once and never queued, so code waiting on isDone does not wait forever.
        load->Finish();
        return load;
    }
    load->Start(path);
    async_.push_back(load);
    return load;
}

// Builds the new scene next to the old one and commits only if both parse and build succeeded; on
// failure the old scene is untouched. On success it returns with the creation batch still open and
// committing_ set, and EndFrame must follow to close it.
bool SceneManagerSystem::Switch(const std::string& name, SceneDocument doc,
                                std::vector<LoadError>* errors) {
    if (!doc.ok()) {
        LogErrors("SceneManager::LoadScene", doc.errors);
        if (errors) *errors = doc.errors;
        return false;
    }
    // Collected before the build, otherwise the new scene's own roots would be in the list and be
    // destroyed with the old ones.
    std::vector<GameObject*> old = SceneRoots(world_);
    world_.BeginCreation();
    BuildResult built = BuildDocument(world_, doc);
    if (!built.ok()) {
        // The failed build has already removed its objects, but the batch opened above must still
        // be closed or later objects would never get their creation steps.
        world_.EndCreation();
        LogErrors("SceneManager::LoadScene", built.errors);
        if (errors) *errors = built.errors;
        return false;
    }
    for (GameObject* o : old)
        world_.Destroy(o);
    committing_ = true;
    committingName_ = name;
    return true;
}

// Starts at most one switch per frame. A pending LoadScene goes ahead of background loads, which
// stay queued for later frames.
void SceneManagerSystem::PostLateUpdate() {
    if (committing_) return;
    if (!pendingSync_.empty()) {
        std::string name = std::move(pendingSync_);
        // A moved-from string has no guaranteed content, and the emptiness test above decides
        // whether to load again next frame.
        pendingSync_.clear();
        Switch(name, ParseSceneFile(ScenePath(name)), nullptr);
        return;
    }
    // Background loads switch in the order they were asked for.
    if (async_.empty()) return;
    std::shared_ptr<Load> load = async_.front();
    // Only the front of the queue is looked at, so a load held back by allowSceneActivation also
    // holds back those behind it.
    if (!load->allowSceneActivation) return;
    if (!load->parsed()) {
        if (!waitForBackgroundLoads) return;
        load->WaitUntilParsed();
    }
    // Removed before the switch, so a load that fails is not tried again next frame.
    async_.erase(async_.begin());
    if (Switch(load->name(), load->TakeDocument(), nullptr))
        committingLoad_ = load;
    else
        load->Finish();
}

void SceneManagerSystem::EndFrame() {
    if (!committing_) return;
    // The flag and the active name are set before EndCreation, so creation steps that ask for the
    // active scene already get the new name.
    committing_ = false;
    active_ = committingName_;
    Log::Info(Str("SceneManager::LoadScene ", active_));
    // The old scene's objects were destroyed in this frame's destroy step; now the new
    // scene's creation steps run, all before any of its enables.
    world_.EndCreation();
    // Finished after the creation steps, so whoever sees isDone finds the scene's objects awake.
    // The pointer is empty when the switch came from LoadScene or LoadSceneNow.
    if (committingLoad_) committingLoad_->Finish();
    committingLoad_.reset();
}

// Parses, builds and commits within the call instead of across a frame. Destroy is deferred, so
// the old scene's objects may still exist, pending destruction, while the new ones run their
// creation steps.
bool SceneManagerSystem::LoadSceneNow(std::string_view name, std::vector<LoadError>* errors) {
    std::string path = ScenePath(name);
    if (path.empty()) {
        std::string msg = Str("no scene \"", name, "\" (scenes/", name, ".yaml)");
        Log::Error("SceneManager::LoadScene " + msg);
        if (errors) *errors = {{{"", 0, 0}, msg}};
        return false;
    }
    // An earlier switch still waiting for EndFrame is committed first; its batch and name would
    // otherwise be mixed with this one's. Its roots then count as the old scene and are replaced.
    if (committing_) EndFrame();
    if (!Switch(std::string(name), ParseSceneFile(path), errors)) return false;
    EndFrame();
    return true;
}

// Can be called repeatedly: an installed manager is returned rather than a second one added.
SceneManagerSystem& InstallSceneManager(World& world) {
    if (auto* s = world.GetSystem<SceneManagerSystem>()) return *s;
    return *world.AddSystem(std::make_unique<SceneManagerSystem>(world));
}

// ---- The static interface ----

namespace SceneManager {

namespace {
SceneManagerSystem* Current() {
    if (!World::HasCurrent()) {
        Log::Error("SceneManager: there is no world");
        return nullptr;
    }
    auto* s = World::Current().GetSystem<SceneManagerSystem>();
    if (!s) Log::Error("SceneManager: the world has no scene manager installed");
    return s;
}
}  // namespace

bool LoadScene(std::string_view name) {
    SceneManagerSystem* s = Current();
    return s && s->LoadScene(name);
}

std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
    if (SceneManagerSystem* s = Current()) return s->LoadSceneAsync(name);
    auto load = std::make_shared<SceneManagerSystem::Load>(std::string(name));
    load->Finish();
    return load;
}

const std::string& activeSceneName() {
    // Gives the returned reference something lasting to point at when there is no world or
    // manager. Unlike the loading calls, this query logs nothing in that case.
    static const std::string none;
    if (!World::HasCurrent()) return none;
    auto* s = World::Current().GetSystem<SceneManagerSystem>();
    return s ? s->activeSceneName() : none;
}

bool SceneExists(std::string_view name) {
    return !ScenePath(name).empty();
}

}  // namespace SceneManager

// ---- Prefabs ----

namespace {
struct Template {
    Ref<GameObject> root;
    bool active = true;  // as the prefab file says; the template itself is kept inactive
};
// Shared by the whole process rather than held per world, so FindTemplate checks that an entry
// belongs to the current world. Map nodes do not move, so a returned Template pointer survives
// other prefabs being added.
std::map<std::string, Template>& Templates() {
    static std::map<std::string, Template> t;
    return t;
}
// Names of prefabs being built right now, used to stop a prefab whose loading asks for itself from
// recursing without end.
std::set<std::string>& LoadingPrefabs() {
    static std::set<std::string> s;
    return s;
}

// Returns the cached template or builds it on first use; null, with a log entry, when that fails.
// Failures are not cached, so the next request reads the file again.
const Template* FindTemplate(std::string_view name) {
    if (!World::HasCurrent()) {
        Log::Error("Resources::LoadPrefab: there is no world");
        return nullptr;
    }
    World& world = World::Current();
    std::string key(name);
    auto& all = Templates();
    if (auto it = all.find(key); it != all.end()) {
        GameObject* r = it->second.root.get();
        // An entry is stale if its root was freed, is about to be, or lives in another world. It
        // is dropped and the prefab is built afresh.
        if (r && &r->world() == &world && !r->isDestroyPending()) return &it->second;
        all.erase(it);
    }
    if (LoadingPrefabs().count(key)) {
        Log::Error(Str("Resources::LoadPrefab \"", name, "\" refers to itself while it loads"));
        return nullptr;
    }
    std::string path =
        IsSafeName(name) ? Application::ResolveAsset("prefabs/" + key + ".yaml") : "";
    if (path.empty()) {
        Log::Error(Str("Resources::LoadPrefab no prefab \"", name, "\" (prefabs/", name, ".yaml)"));
        return nullptr;
    }
    LoadingPrefabs().insert(key);
    SceneDocument doc = ParsePrefabFile(path);
    world.BeginCreation();
    BuildResult built = BuildDocument(world, doc);
    GameObject* root = built.ok() && built.roots.size() == 1 ? built.roots[0] : nullptr;
    Template t;
    if (root) {
        t.root = root;
        t.active = root->activeSelf();
        // Done while the batch is still open, so the template is already inactive when EndCreation
        // runs. The active state from the file was saved just before, since this call overwrites
        // it.
        root->SetActive(false);
        world.DontDestroyOnLoad(root);
    }
    world.EndCreation();
    LoadingPrefabs().erase(key);
    if (!root) {
        LogErrors("Resources::LoadPrefab", built.errors);
        return nullptr;
    }
    return &(all[key] = t);
}

// A copy of the inactive template starts inactive too. It is switched on here, after Instantiate
// has set its parent and pose, and stays off if the prefab file says so.
GameObject* Activate(GameObject* copy, const Template& t) {
    if (copy && t.active) copy->SetActive(true);
    return copy;
}
}  // namespace

namespace Resources {

GameObject* LoadPrefab(std::string_view name) {
    const Template* t = FindTemplate(name);
    return t ? t->root.get() : nullptr;
}

GameObject* InstantiatePrefab(std::string_view name) {
    const Template* t = FindTemplate(name);
    if (!t) return nullptr;
    GameObject* root = t->root.get();
    return Activate(root->world().Instantiate(*root), *t);
}

}  // namespace Resources

// Matches only a template's root object; for its children and for instantiated copies the result
// is empty. Entries whose root is gone hold null and match nothing.
std::string PrefabTemplateName(const GameObject& object) {
    for (auto& [name, t] : Templates())
        if (t.root.get() == &object) return name;
    return {};
}

GameObject* Prefab::root() const {
    return Resources::LoadPrefab(name_);
}

GameObject* Prefab::Instantiate(Transform* parent) const {
    const Template* t = FindTemplate(name_);
    if (!t) return nullptr;
    GameObject* root = t->root.get();
    return Activate(root->world().Instantiate(*root, parent), *t);
}

GameObject* Prefab::Instantiate(const Vector3& position, const Quaternion& rotation,
                                Transform* parent) const {
    const Template* t = FindTemplate(name_);
    if (!t) return nullptr;
    GameObject* root = t->root.get();
    return Activate(root->world().Instantiate(*root, position, rotation, parent), *t);
}

void RegisterDataTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        RegisterAssetType<Prefab>(
            "Prefab", [](const std::string& path, std::string& error) -> std::shared_ptr<Prefab> {
                const std::string prefix = "prefabs/", suffix = ".yaml";
                // The length test comes first so that the prefix and suffix cannot overlap and the
                // subtraction cannot wrap. "prefabs/Bow.yaml" has 16 characters, more than 8 + 5,
                // and yields substr(8, 3), "Bow".
                if (path.size() <= prefix.size() + suffix.size() || path.rfind(prefix, 0) != 0 ||
                    path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
                    error = "a prefab is prefabs/NAME.yaml";
                    return nullptr;
                }
                if (Application::ResolveAsset(path).empty()) {
                    error = "no such file";
                    return nullptr;
                }
                // Holds just the name; the file is parsed when the prefab is first used.
                return std::make_shared<Prefab>(
                    path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
            });
    });
}

// ---- Checking every asset ----

std::vector<LoadError> CheckAssets(World& world) {
    namespace fs = std::filesystem;
    RegisterDataTypes();
    // Cached project settings and assets are dropped so the check reads what is on disk now.
    ReloadProject();
    ClearAssetCache();
    // Every image decoded whole, so a file broken past its header is reported here rather
    // than drawn black; the cache is cleared after, so nothing the check decoded stays.
    SetVerifyAssetContents(true);
    // Undoes the verify setting on every way out, including the early return for a missing asset
    // folder.
    struct Restore {
        ~Restore() {
            SetVerifyAssetContents(false);
            ClearAssetCache();
        }
    } restore;
    std::vector<LoadError> problems;
    std::set<std::string> seen;
    // Reports each distinct message once: a faulty file that two scenes pull in would otherwise be
    // listed twice.
    auto add = [&](const std::vector<LoadError>& errors) {
        for (const LoadError& e : errors)
            if (seen.insert(e.ToString()).second) problems.push_back(e);
    };
    const ProjectSettings& project = Project();
    add(project.errors);
    std::error_code ec;
    fs::path base(Application::assetsPath());
    if (!fs::is_directory(base, ec)) {
        problems.push_back({{base.string(), 0, 0}, "the asset folder does not exist"});
        return problems;
    }
    // Lists the .yaml files below a folder, so declared suffixes are matched among those only.
    // Sorted because directory iteration has no fixed order; a missing folder gives an empty list.
    auto files = [&](const char* sub) {
        std::vector<fs::path> out;
        fs::path dir = base / sub;
        if (!fs::is_directory(dir, ec)) return out;
        for (auto it = fs::recursive_directory_iterator(dir, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".yaml")
                out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto scenes = files("scenes");
    if (!project.firstScene.empty() && ScenePath(project.firstScene).empty())
        problems.push_back({project.firstSceneMark,
                            "the first scene \"" + project.firstScene + "\" does not exist"});
    auto build = [&](SceneDocument doc) {
        // What could be read is still built, so one run reports every problem of a file
        // (a file that loads for real fails at its first error).
        std::vector<LoadError> errors = std::move(doc.errors);
        doc.errors.clear();
        world.BeginCreation();
        BuildResult built = BuildDocument(world, doc);
        for (GameObject* o : built.roots)
            world.Destroy(o);
        world.EndCreation();
        // No frame runs here to apply the deferred destroys, so the world is emptied directly
        // after each file. This removes everything in it, prefab templates included, so the caller
        // must pass a world it can spare.
        world.Clear();
        errors.insert(errors.end(), built.errors.begin(), built.errors.end());
        // Merges parse and build errors into file order. With a stable sort, errors at the same
        // position keep parse before build.
        std::stable_sort(errors.begin(), errors.end(), [](const LoadError& a, const LoadError& b) {
            return std::tie(a.mark.file, a.mark.line, a.mark.column) <
                   std::tie(b.mark.file, b.mark.line, b.mark.column);
        });
        add(errors);
    };
    for (const fs::path& p : scenes)
        build(ParseSceneFile(p.string()));
    for (const fs::path& p : files("prefabs"))
        build(ParsePrefabFile(p.string()));
    // The other data files, each by the reader its module declared.
    for (const auto& [path, check] : DataFiles())
        if (fs::is_regular_file(base / path, ec)) add(check(path));
    std::vector<DataFolder> folders = DataFolders();
    std::set<std::string> walked;
    for (const DataFolder& d : folders) {
        // A folder declared with several suffixes appears several times in the list but is walked
        // once; the inner loop then tries its readers in order.
        if (!walked.insert(d.folder).second) continue;
        for (const fs::path& p : files(d.folder.c_str())) {
            const std::string name = p.filename().string();
            for (const DataFolder& reader : folders) {
                if (reader.folder != d.folder || name.size() < reader.suffix.size() ||
                    name.compare(name.size() - reader.suffix.size(), std::string::npos,
                                 reader.suffix) != 0)
                    continue;
                // Readers expect a path relative to the asset folder, and generic_string gives
                // forward slashes on every platform.
                std::string relative = fs::relative(p, base, ec).generic_string();
                add(reader.check(relative));
                break;
            }
        }
    }
    return problems;
}

int RunAssetCheck(std::ostream& out) {
    // The loaders log what they refuse too; the report below is the one copy wanted.
    Log::SetEcho(false);
    std::vector<LoadError> problems;
    {
        // The newest world becomes the current one, so prefab lookups during the check land in it.
        // The block ends before echo is turned back on, which keeps messages from its teardown
        // quiet as well.
        World world;
        problems = CheckAssets(world);
        world.Clear();
    }
    Log::SetEcho(true);
    for (const LoadError& e : problems)
        out << e.ToString() << '\n';
    out.flush();
    Log::Info(
        Str("check-assets: ", Application::assetsPath(), ": ", problems.size(), " problem(s)"));
    // Suits a process exit code: 0 when nothing was found, 1 otherwise.
    return problems.empty() ? 0 : 1;
}

}  // namespace engine
