#include "tests/layers/layers.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <tuple>

namespace lumvexor::layers {
namespace {

// Where a file lies, or what one of its includes reaches: one of our layers (a test
// folder of a frontend, or elsewhere), or a library's header, the standard one or not.
enum class Layer { core, shell, common, frontend, frontendTests, elsewhere, standard, library };
using enum Layer;

struct Place {
    Layer layer;
    std::string frontend; // of a frontend or of its tests
    std::string path;     // from the root, or as the include has it
};

Place placeOf(const std::filesystem::path& path, const std::set<std::string>& frontends)
{
    const std::vector<std::filesystem::path> parts(path.begin(), path.end());
    const std::string top = parts.size() > 1 ? parts[0].string() : "";
    const std::string second = parts.size() > 2 ? parts[1].string() : "";
    const std::string name = path.generic_string();
    if (top == "core") return {core, "", name};
    if (top == "shell") return {shell, "", name};
    if (top == "frontends" && second == "common") return {common, "", name};
    if (top == "frontends" && frontends.contains(second)) return {frontend, second, name};
    if (top == "tests" && frontends.contains(second)) return {frontendTests, second, name};
    return {elsewhere, "", name};
}

bool ours(const Place& p) { return p.layer != standard && p.layer != library; }
bool below(const Place& p) { return p.layer == core || p.layer == shell || p.layer == common; }
bool sameFrontend(const Place& from, const Place& to)
{
    return (from.layer == frontend || from.layer == frontendTests) && from.frontend == to.frontend;
}

// The rules, in the order they are asked: an include is reported under the first one
// it breaks, so that a frontend reached from below or from a sibling is reported once.
struct Rule {
    const char* name;
    bool (*breaks)(const Place& from, const Place& to);
};
const Rule rules[] = {
    {CoreRule, [](const Place& f, const Place& t) { return f.layer == core && ours(t) && t.layer != core; }},
    {ShellRule, [](const Place& f, const Place& t) {
         return f.layer == shell && ours(t) && t.layer != core && t.layer != shell; }},
    {CommonRule, [](const Place& f, const Place& t) {
         return f.layer == common && ours(t) && t.layer != core && t.layer != common &&
                t.path != "shell/desktop_services.h"; }},
    {LibraryRule, [](const Place& f, const Place& t) { return below(f) && t.layer == library; }},
    {OtherFrontendRule, [](const Place& f, const Place& t) {
         return f.layer == frontend && t.layer == frontend && t.frontend != f.frontend; }},
    {FrontendRule, [](const Place& f, const Place& t) {
         return f.layer == frontend && ours(t) && !below(t) && !(t.layer == frontend && sameFrontend(f, t)); }},
    {StrangerRule, [](const Place& f, const Place& t) { return t.layer == frontend && !sameFrontend(f, t); }},
};

// The line as the compiler sees it, its comments left out; `inComment` carries a
// /* ... */ over from line to line. Strings are kept whole, so that a "/*" in one
// starts no comment.
std::string withoutComments(const std::string& line, bool& inComment)
{
    std::string code;
    bool quote = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inComment) {
            if (line.compare(i, 2, "*/") == 0) {
                inComment = false;
                code += ' ';
                ++i;
            }
        } else if (quote) {
            code += line[i];
            if (line[i] == '\\' && i + 1 < line.size()) {
                code += line[++i];
            } else if (line[i] == '"') {
                quote = false;
            }
        } else if (line.compare(i, 2, "//") == 0) {
            break;
        } else if (line.compare(i, 2, "/*") == 0) {
            inComment = true;
            ++i;
        } else {
            quote = line[i] == '"';
            code += line[i];
        }
    }
    return code;
}

struct Include {
    int line;
    bool quoted;
    std::string name; // without its quotes or brackets
};

std::vector<Include> includesOf(const std::filesystem::path& file)
{
    static const std::regex directive(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    std::vector<Include> includes;
    std::ifstream in(file);
    bool inComment = false;
    std::smatch match;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = withoutComments(line, inComment);
        if (std::regex_search(code, match, directive)) {
            includes.push_back({number, match[1].matched, match[1].matched ? match[1].str() : match[2].str()});
        }
    }
    return includes;
}

// What an include of `file` reaches: in angle brackets a library's header; quoted,
// ours when it starts with a folder at the top of the root, else the header beside
// the file, where it is (a "../" followed to its folder); nothing when it is not
// (generated in a build).
std::optional<Place> reached(const Include& include, const std::filesystem::path& root,
                             const std::filesystem::path& file, const std::set<std::string>& frontends)
{
    static const std::regex standardName("[a-z_]+");
    if (!include.quoted) {
        return Place{std::regex_match(include.name, standardName) ? standard : library, "", include.name};
    }
    const std::filesystem::path name = include.name;
    const std::filesystem::path top = *name.begin();
    if (name.has_parent_path() && top != "." && top != ".." && std::filesystem::is_directory(root / top)) {
        return placeOf(name, frontends);
    }
    if (const std::filesystem::path beside = file.parent_path() / name; std::filesystem::exists(beside)) {
        return placeOf(beside.lexically_normal().lexically_relative(root), frontends);
    }
    return std::nullopt;
}

} // namespace

std::vector<std::filesystem::path> sourceFiles(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it)(); ++it) {
        const std::string name = it->path().filename().string();
        const std::string extension = it->path().extension().string();
        if (it->is_directory() && (name.starts_with('.') || name.starts_with("build") || name == "node_modules")) {
            it.disable_recursion_pending();
        } else if (it->is_regular_file() && (extension == ".h" || extension == ".cpp")) {
            files.push_back(it->path());
        }
    }
    return files;
}

std::vector<Finding> checkLayers(const std::filesystem::path& root)
{
    // The frontends: every folder under frontends/ but the common one.
    std::set<std::string> frontends;
    if (std::filesystem::is_directory(root / "frontends")) {
        for (const auto& entry : std::filesystem::directory_iterator(root / "frontends")) {
            if (entry.is_directory() && entry.path().filename() != "common") {
                frontends.insert(entry.path().filename().string());
            }
        }
    }
    std::vector<Finding> findings;
    for (const auto& file : sourceFiles(root)) {
        const Place from = placeOf(file.lexically_relative(root), frontends);
        for (const Include& include : includesOf(file)) {
            const std::optional<Place> to = reached(include, root, file, frontends);
            const auto broken = std::find_if(std::begin(rules), std::end(rules),
                                             [&](const Rule& rule) { return to && rule.breaks(from, *to); });
            if (broken != std::end(rules)) {
                findings.push_back({from.path, include.line, broken->name, include.name});
            }
        }
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return findings;
}

std::string format(const Finding& finding)
{
    return finding.file + ":" + std::to_string(finding.line) + ": " + finding.rule + ": " + finding.include;
}

} // namespace lumvexor::layers
