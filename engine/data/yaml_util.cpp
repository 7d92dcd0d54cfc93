/*
 * Turns YAML text into Value trees and reports problems with their place in the file. LoadDocument
 * checks the size, then the bracket depth, and only then parses; ValueReader::Read walks the
 * parsed nodes and converts them recursively. Errors of the YAML parser are caught and added to an
 * error list like the other problems. Positions are reported from 1, while yaml-cpp counts from 0,
 * so each conversion adds one.
 */
#include "engine/data/yaml_util.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

#include <yaml-cpp/depthguard.h>

#include "engine/core/application.h"

namespace engine {

// For a problem with a file as a whole: a list of one error, placed at the file's first character.
std::vector<LoadError> FileProblem(const std::string& file, const std::string& message) {
    std::vector<LoadError> out(1);
    out[0].mark = {file, 1, 1};
    out[0].message = message;
    return out;
}

std::string LoadError::ToString() const {
    return mark.file + ":" + std::to_string(mark.line) + ":" + std::to_string(mark.column) + ": " +
           message;
}

namespace yaml {

// An error without a position is placed at the start of the file.
SourceMark MarkOf(const YAML::Mark& mark, const std::string& file) {
    if (mark.is_null() || mark.line < 0) return {file, 1, 1};
    return {file, mark.line + 1, mark.column + 1};
}

// The IsDefined test must come first, because Mark() throws on the invalid node that a failed
// lookup can give. The fallback, often useful as the place of the enclosing node, is taken only if
// it names a file.
SourceMark MarkOf(const YAML::Node& node, const std::string& file, const SourceMark& fallback) {
    if (!node.IsDefined()) return fallback.file.empty() ? SourceMark{file, 1, 1} : fallback;
    YAML::Mark m = node.Mark();
    if (m.is_null() || m.line < 0) return fallback.file.empty() ? SourceMark{file, 1, 1} : fallback;
    return {file, m.line + 1, m.column + 1};
}

// Returns the offset of the outermost open bracket once more than `limit` are open, else npos.
// With limit 2, "a: [[[" gives 3: the third bracket exceeds the limit, and the first one, at
// offset 3, is reported. Square and curly brackets share one count, and whether they match is left
// to the parser.
std::size_t FindDeepNesting(std::string_view text, int limit) {
    int depth = 0;
    std::size_t outermost = std::string_view::npos;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote) {
            if (quote == '"' && c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;  // '' inside single quotes reopens at once: same result
            continue;
        }
        // Quotes, comments and, outside brackets, a bracket only count at the start of a token:
        // "Robin's" and "a[1]" are plain text.
        char before = i == 0 ? '\n' : text[i - 1];
        // Inside brackets a token may follow a bracket, comma or colon without a space, as in
        // [[1],[2]].
        bool tokenStart =
            before == ' ' || before == '\t' || before == '\n' || before == '\r' ||
            (depth > 0 && (before == '[' || before == '{' || before == ',' || before == ':'));
        if (c == '#' && (tokenStart || i == 0)) {
            // Stops on the line break, which the outer loop then steps over; the next character
            // still sees it as `before` and counts as a token start.
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if ((c == '"' || c == '\'') && tokenStart) {
            quote = c;
        } else if ((c == '[' || c == '{') && (depth > 0 || tokenStart)) {
            if (depth == 0) outermost = i;
            if (++depth > limit) return outermost;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth test above keeps a stray closing bracket from taking the count below zero.
            --depth;
        }
    }
    return std::string_view::npos;
}

namespace {

// From the line at `mark`, back through each line indented less than the one after it.
SourceMark NestingStart(std::string_view text, const YAML::Mark& mark, const std::string& file) {
    // Even empty text gives one line here, so the clamp below has a valid range.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto indent = [&](int line) {
        // Dashes count as indentation, since each "- " opens a nested list: "- - a" has indent 4.
        std::size_t n = lines[line].find_first_not_of(" -");
        return n == std::string_view::npos ? lines[line].size() : n;
    };
    int line = std::clamp(mark.line, 0, static_cast<int>(lines.size()) - 1);
    while (line > 0 && indent(line - 1) < indent(line))
        --line;
    return {file, line + 1, static_cast<int>(indent(line)) + 1};
}

}  // namespace

// On success `root` is replaced and true returned; on failure one error is added and `root` stays
// as it was. Empty text is a success with a null node.
bool LoadDocument(std::string_view text, const std::string& file, std::vector<LoadError>& errors,
                  YAML::Node& root) {
    if (std::string tooLarge = Application::DataFileSizeError(file, text.size());
        !tooLarge.empty()) {
        errors.push_back({{file, 1, 1}, std::move(tooLarge)});
        return false;
    }
    if (std::size_t at = FindDeepNesting(text, kMaxFlowDepth); at != std::string_view::npos) {
        // Turns the byte offset into a line and column by counting line breaks up to it; the
        // column counts bytes.
        int line = 1, column = 1;
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        errors.push_back({{file, line, column},
                          "brackets nested more than " + std::to_string(kMaxFlowDepth) +
                              " deep, from this one on"});
        return false;
    }
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::DeepRecursion& e) {
        // The reader gave up somewhere deep inside; point at the line the run of ever deeper
        // lines leading there starts from.
        errors.push_back({NestingStart(text, e.mark, file),
                          "nested too deeply for the YAML reader, from this line on"});
        return false;
    } catch (const YAML::Exception& e) {
        errors.push_back({MarkOf(e.mark, file), e.msg});
        return false;
    }
    return true;
}

namespace {

// Digits with an optional sign; a lone "-" is refused. Leading zeros are accepted, so "007"
// becomes 7.
bool IsInteger(const std::string& s) {
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Accepts "1.", ".5" and "-2.5E-3". The mantissa needs a digit and an exponent needs one too, so
// "." and "1e" remain strings. A second dot ends the scan early, and the final length test then
// refuses "1.2.3".
bool IsFloat(const std::string& s) {
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, dot = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        if (i >= s.size()) return false;
        for (; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return false;
    }
    return i == s.size();
}

}  // namespace

// Picks the type from the spelling of a plain scalar. Words outside the two lists, such as "yes",
// remain strings.
Value ValueReader::Scalar(const YAML::Node& node) {
    const std::string& s = node.Scalar();
    if (node.Tag() != "?" || s.empty()) return s;  // quoted, or tagged: a string as written
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    if (IsInteger(s)) {
        // strtoll sets errno on overflow but does not clear it, so an old error would otherwise
        // look like a new one. An integer beyond 64 bits becomes a double and may lose its low
        // digits.
        errno = 0;
        long long v = std::strtoll(s.c_str(), nullptr, 10);
        if (errno == 0) return static_cast<std::int64_t>(v);
        return std::strtod(s.c_str(), nullptr);
    }
    if (IsFloat(s)) return std::strtod(s.c_str(), nullptr);
    return s;
}

// Each call spends one unit of budget_, which the whole walk shares. An alias is read again
// wherever it is used, so the budget limits the values produced and not just the text. After a
// limit is hit the result is incomplete, and errors_ is what tells the caller.
Value ValueReader::Read(const YAML::Node& node, int depth) {
    // The limit was already reported, so the remaining nodes become null without further errors.
    if (budget_ == 0) return nullptr;
    if (--budget_ == 0) {
        errors_.push_back({MarkOf(node, file_), "the document is too large"});
        return nullptr;
    }
    if (depth > 64) {
        errors_.push_back({MarkOf(node, file_), "values are nested too deeply"});
        // Ends the walk, so that sibling branches do not repeat the error.
        budget_ = 0;
        return nullptr;
    }
    switch (node.Type()) {
        case YAML::NodeType::Scalar:
            return Scalar(node);
        case YAML::NodeType::Sequence: {
            Value a = Value::array();
            for (const YAML::Node& item : node)
                a.push_back(Read(item, depth + 1));
            return a;
        }
        case YAML::NodeType::Map: {
            Value o = Value::object();
            // Must look at the node itself, because assigning into `o` below lets the last of
            // several equal keys win and hides the repeat.
            CheckDuplicateKeys(node, file_, errors_);
            for (auto it = node.begin(); it != node.end(); ++it) {
                if (!it->first.IsScalar()) {
                    errors_.push_back({MarkOf(it->first, file_), "a key must be a plain name"});
                    continue;
                }
                o[it->first.Scalar()] = Read(it->second, depth + 1);
            }
            return o;
        }
        // Null nodes, written "~" or left empty, end up here.
        default:
            return nullptr;
    }
}

// Returns true if a key repeats. Each repeat is reported at its own position, the first use is
// not: a key given three times makes two errors. Keys are compared by text without quotes, so a
// and "a" are the same key.
bool CheckDuplicateKeys(const YAML::Node& map, const std::string& file,
                        std::vector<LoadError>& errors) {
    std::set<std::string> seen;
    bool dup = false;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it->first.IsScalar()) continue;
        if (!seen.insert(it->first.Scalar()).second) {
            errors.push_back(
                {MarkOf(it->first, file), "\"" + it->first.Scalar() + "\" is given twice"});
            dup = true;
        }
    }
    return dup;
}

}  // namespace yaml
}  // namespace engine
