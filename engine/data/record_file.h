// Data files that are not scenes (materials, settings, ...): a YAML map read into a
// reflected record (see Record in reflect.h), with the checks scene files get. Every key
// must be a field of the record, every value must fit its field's type, and an asset
// field loads its asset, so a misspelt key, a wrong type or a missing texture is an error
// with its file:line:col instead of a default kept silently.
//
//   struct MaterialFile { ShaderKind shader; Color color; Asset<Texture> texture; ... };
//   Record<MaterialFile>("MaterialFile").Field("shader", &MaterialFile::shader) ...;
//   MaterialFile m;
//   std::vector<LoadError> errors = ReadRecordFile("materials/wood.yaml", m);
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/data/scene_file.h"

namespace engine {

// Where each value read was written, by field path ("hosts.game"), for checks a reader
// makes after the read (a host that is no address, a list too long).
using RecordMarks = std::map<std::string, SourceMark>;

// Reads `text` (named `file` in errors) into `out`, an instance of the record class `type`.
// Fields the text leaves out keep their values, as do fields whose value is refused. Returns
// the problems, in file order; `out` holds whatever could be read.
std::vector<LoadError> ReadRecordText(std::string_view text, const std::string& file,
                                      const TypeInfo& type, void* out,
                                      RecordMarks* marks = nullptr);
// The same for a file under the asset folders ("materials/wood.yaml"); errors name the file
// found.
std::vector<LoadError> ReadRecordFile(const std::string& assetPath, const TypeInfo& type,
                                      void* out);

// The registered record class of a C++ type; a missing registration is a programming error.
const TypeInfo& RecordClass(const std::type_info& cpp);

template <class R>
std::vector<LoadError> ReadRecordText(std::string_view text, const std::string& file, R& out,
                                      RecordMarks* marks = nullptr) {
    return ReadRecordText(text, file, RecordClass(typeid(R)), &out, marks);
}
template <class R>
std::vector<LoadError> ReadRecordFile(const std::string& assetPath, R& out) {
    return ReadRecordFile(assetPath, RecordClass(typeid(R)), &out);
}

// "file:line:col: message" for the first problem, with a count of the rest; "" for none.
// For loaders that report one string.
std::string FirstProblem(const std::vector<LoadError>& errors);

// ---- The asset check's data folders ----

// Every file under `folder` (recursively) whose name ends with `suffix` is given to `check`
// by its path under the asset folder ("materials/wood.yaml"); it returns the file's
// problems. Modules declare their folders while registering their types; the same folder
// may have several suffixes (the first matching one wins, so list longer ones first).
using DataFileCheck = std::function<std::vector<LoadError>(const std::string& assetPath)>;
void RegisterDataFolder(std::string folder, std::string suffix, DataFileCheck check);
// One file at a fixed path under the asset folder ("deployment.yaml"), checked when present.
void RegisterDataFile(std::string path, DataFileCheck check);
struct DataFolder {
    std::string folder;
    std::string suffix;
    DataFileCheck check;
};
std::vector<DataFolder> DataFolders();
std::vector<std::pair<std::string, DataFileCheck>> DataFiles();

}  // namespace engine
