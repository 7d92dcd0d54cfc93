/*
 * Reads YAML maps into reflected records, and keeps the lists of data folders and files that have
 * a check. A path is resolved and loaded first, then its text goes to Reader, which walks the map,
 * enters nested records and writes straight into the caller's object. Mistakes are collected along
 * the way and sorted by place at the end. The registration functions are independent of the
 * reading: they share one mutex, replace an entry registered again and hand out copies.
 */
#include "engine/data/record_file.h"

#include <algorithm>
#include <mutex>
#include <tuple>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/data/yaml_util.h"

namespace engine {
namespace {

// The number of single-letter edits between two short names, for "did you mean".
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the distance table is enough: after pass i, row[j] is the distance between the
    // first i letters of a and the first j of b. "colr" against "color" ends at 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The old value one column to the left, which the loop overwrites before the next column
        // needs it; `above` saves it for that.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            // The cheapest of dropping a letter of a, adding a letter of b, or replacing one,
            // which costs nothing when the letters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Suggests the nearest field when one is within two edits, and otherwise lists every field of the
// type.
std::string UnknownKey(const TypeInfo& type, const std::string& key) {
    std::string message = "unknown key \"" + key + "\" (" + type.name() + " has";
    const FieldInfo* closest = nullptr;
    std::size_t best = 3;  // further than two edits is no longer a misspelling
    std::string names;
    for (const FieldInfo* f : type.AllFields()) {
        names += (names.empty() ? " " : ", ") + f->name;
        // The strict comparison keeps the first of equally close fields. Very short names match
        // easily: "ab" is two edits from "x", so it would be suggested.
        if (std::size_t d = EditDistance(key, f->name); d < best) best = d, closest = f;
    }
    if (closest) return "unknown key \"" + key + "\" (did you mean \"" + closest->name + "\"?)";
    return message + names + ")";
}

class Reader {
  public:
    Reader(const std::string& file, std::vector<LoadError>& errors, RecordMarks* marks)
        : file_(file), errors_(errors), marks_(marks), values_(file, errors) {}

    // `out` must point at an instance of `type`, because fields are written through their
    // addresses in it. `prefix` is the dotted path of the enclosing record, empty at the top. A
    // bad entry is reported and skipped, and the loop goes on.
    void Map(const YAML::Node& map, const TypeInfo& type, void* out, const std::string& prefix) {
        if (!map.IsMap()) {
            Error(map, "expected a map of " + type.name() + " fields");
            return;
        }
        yaml::CheckDuplicateKeys(map, file_, errors_);
        for (auto it = map.begin(); it != map.end(); ++it) {
            const YAML::Node key = it->first;  // copies: `it->` hands out a temporary
            const YAML::Node value = it->second;
            if (!key.IsScalar()) {
                Error(key, "a key is a name");
                continue;
            }
            const FieldInfo* f = type.FindField(key.Scalar());
            if (!f) {
                Error(key, UnknownKey(type, key.Scalar()));
                continue;
            }
            void* at = f->address(out);
            const std::string path = prefix + f->name;
            // Recorded before the value is converted, so a refused value has a mark as well; an
            // unknown key gets none.
            if (marks_) (*marks_)[path] = yaml::MarkOf(value, file_, yaml::MarkOf(key, file_));
            // A record inside a record is read here too, so its mistakes keep their place.
            if (f->type->kind() == ValueType::Kind::Record && f->type->record() && value.IsMap()) {
                // The nested record lies inside the outer one, so it is filled in place. Under
                // "hosts", the key "game" is marked as "hosts.game".
                Map(value, *f->type->record(), at, path + ".");
                continue;
            }
            Value v = values_.Read(value);
            std::string error;
            if (!f->type->FromValue(at, v, DefaultResolveContext(), error))
                errors_.push_back(
                    {yaml::MarkOf(value, file_, yaml::MarkOf(key, file_)), f->name + ": " + error});
        }
    }

  private:
    void Error(const YAML::Node& at, std::string message) {
        errors_.push_back({yaml::MarkOf(at, file_), std::move(message)});
    }
    // References to the caller's objects, so a Reader must not outlive them; ReadRecordText uses
    // it as a temporary.
    const std::string& file_;
    std::vector<LoadError>& errors_;
    RecordMarks* marks_;
    yaml::ValueReader values_;
};

// Stable, so several problems at one place keep the order in which they were found.
void SortByPlace(std::vector<LoadError>& errors) {
    std::stable_sort(errors.begin(), errors.end(), [](const LoadError& a, const LoadError& b) {
        return std::tie(a.mark.file, a.mark.line, a.mark.column) <
               std::tie(b.mark.file, b.mark.line, b.mark.column);
    });
}

}  // namespace

std::vector<LoadError> ReadRecordText(std::string_view text, const std::string& file,
                                      const TypeInfo& type, void* out, RecordMarks* marks) {
    std::vector<LoadError> errors;
    YAML::Node root;
    // The scene files' limits: size, nesting, then the YAML itself.
    if (!yaml::LoadDocument(text, file, errors, root)) return errors;
    if (root.IsNull()) return errors;  // an empty file: every field keeps its default
    Reader(file, errors, marks).Map(root, type, out, "");
    SortByPlace(errors);
    return errors;
}

std::vector<LoadError> ReadRecordFile(const std::string& assetPath, const TypeInfo& type,
                                      void* out) {
    // An empty result means not found, so that error carries the path asked for; later ones carry
    // the resolved path.
    std::string full = Application::ResolveAsset(assetPath);
    if (full.empty())
        return FileProblem(assetPath, "no file " + assetPath + " under the asset folder");
    std::string text, error;
    if (!Application::ReadDataFile(full, text, error)) return FileProblem(full, error);
    return ReadRecordText(text, full, type, out);
}

const TypeInfo& RecordClass(const std::type_info& cpp) {
    const TypeInfo* t = Types().Find(std::type_index(cpp));
    // The dereference below relies on MissingRecord not returning when t is null.
    if (!t || !t->isRecord()) detail::MissingRecord(cpp.name());
    return *t;
}

// Takes the front of the list as it stands, without sorting. Three errors give the first one
// followed by " (and 2 more)".
std::string FirstProblem(const std::vector<LoadError>& errors) {
    if (errors.empty()) return "";
    std::string first = errors.front().ToString();
    if (errors.size() > 1) first += Str(" (and ", errors.size() - 1, " more)");
    return first;
}

// ---- Data folders ----

namespace {
std::mutex gFoldersMutex;
// A function-local static is built on first use, so registration works even from another file's
// static initializer. Callers hold gFoldersMutex while they use the reference.
std::vector<DataFolder>& Folders() {
    static std::vector<DataFolder> folders;
    return folders;
}
std::vector<std::pair<std::string, DataFileCheck>>& Files() {
    static std::vector<std::pair<std::string, DataFileCheck>> files;
    return files;
}
}  // namespace

void RegisterDataFolder(std::string folder, std::string suffix, DataFileCheck check) {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    auto& all = Folders();
    // The same folder and suffix replace the check in place, which keeps the entry's position;
    // position matters because the first matching suffix wins.
    for (DataFolder& f : all)
        if (f.folder == folder && f.suffix == suffix) {
            f.check = std::move(check);
            return;
        }
    all.push_back({std::move(folder), std::move(suffix), std::move(check)});
}

// A copy, so the caller can run the checks without holding the lock.
std::vector<DataFolder> DataFolders() {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    return Folders();
}

void RegisterDataFile(std::string path, DataFileCheck check) {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    // Keyed by the path alone: a second registration replaces the first check.
    for (auto& f : Files())
        if (f.first == path) {
            f.second = std::move(check);
            return;
        }
    Files().emplace_back(std::move(path), std::move(check));
}

std::vector<std::pair<std::string, DataFileCheck>> DataFiles() {
    std::lock_guard<std::mutex> lock(gFoldersMutex);
    return Files();
}

}  // namespace engine
