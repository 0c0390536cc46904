// The folders of src/ form layers: a file includes only its own folder and the folders its
// folder's CMakeLists lists in USES. The build enforces this through include roots; this test
// reads the same lists and names every include that crosses them, including relative paths
// ("../app/x.h") that an include root cannot stop. The lists say no more than that: a listed
// folder that no file of the folder includes is named too.
#include "layer_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::set<std::string>> Rules() {
  std::map<std::string, std::set<std::string>> rules;
  for (const LayerRule &r : kLayerRules) rules[r.folder] = {r.uses.begin(), r.uses.end()};
  return rules;
}

// `text` with its comments replaced by a blank each, as the preprocessor sees it before it
// reads directives: a block comment's lines vanish, so an #include inside one is no include.
// String and character literals are kept whole, so that a "/*" in one opens no comment.
std::string WithoutComments(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t start = i++;
      while (i < text.size() && text[i] != c && text[i] != '\n') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
      out.append(text, start, i - start);
    } else if (text.compare(i, 2, "//") == 0) {
      i = std::min(text.find('\n', i), text.size());
      out += ' ';
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
      out += ' ';
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// The targets of the #include lines of `text`, as written between the quotes or brackets;
// an #include inside a comment does not count.
// (Read by hand: std::regex draws false warnings from GCC in sanitizer builds.)
std::vector<std::string> IncludesOf(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(WithoutComments(text));
  std::string line;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') continue;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) continue;
    const size_t end = line.find(line[i] == '"' ? '"' : '>', i + 1);
    if (end != std::string::npos) out.push_back(line.substr(i + 1, end - i - 1));
  }
  return out;
}

// The folder of src/ that `include`, written in a file of `folder`, reaches; empty for
// headers outside src/ (Qt, the standard library). A path that starts with a folder's name
// goes through that folder's include root; a relative one is taken from the file's folder.
std::string FolderReached(const std::string &folder, const std::string &include,
                          const std::map<std::string, std::set<std::string>> &rules) {
  const fs::path path(include);
  if (path.empty()) return {};
  const std::string first = path.begin()->string();
  if (rules.count(first)) return first;
  if (first != "..") return path.has_parent_path() ? std::string() : folder;
  const fs::path resolved = (fs::path("src") / folder / path).lexically_normal();
  auto it = resolved.begin();
  if (it == resolved.end() || *it != "src" || ++it == resolved.end()) return "<outside src>";
  return it->string();
}

// What is wrong with `include` in a file of `folder`; empty when nothing is.
std::string Violation(const std::string &folder, const std::string &include,
                      const std::map<std::string, std::set<std::string>> &rules) {
  const std::string reached = FolderReached(folder, include, rules);
  if (reached.empty() || reached == folder) return {};
  const auto rule = rules.find(folder);
  if (rule != rules.end() && rule->second.count(reached)) return {};
  return folder + " may not use " + reached + " (\"" + include + "\")";
}

std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Calls visit(folder, path relative to root, text) for every .h and .cpp in a folder of
// `root` (files directly in root, such as main.cpp, belong to no folder); returns their number.
template <typename Visit>
int ForEachSource(const fs::path &root, Visit visit) {
  int files = 0;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(root)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const fs::path rel = e.path().lexically_relative(root);
    if (!rel.has_parent_path()) continue;
    ++files;
    visit(rel.begin()->string(), rel, ReadFile(e.path()));
  }
  return files;
}

// One line per folder of `rules` that lists a folder in USES whose headers none of its own
// files under `root` includes. A header of a used folder that includes a lower folder does
// not count: the list names what the folder's own files include.
std::vector<std::string> ListedButNotIncluded(const fs::path &root,
                                              const std::map<std::string, std::set<std::string>> &rules) {
  std::map<std::string, std::set<std::string>> included;
  ForEachSource(root, [&](const std::string &folder, const fs::path &, const std::string &text) {
    for (const std::string &inc : IncludesOf(text)) included[folder].insert(FolderReached(folder, inc, rules));
  });
  std::vector<std::string> out;
  for (const auto &[folder, uses] : rules)
    for (const std::string &u : uses)
      if (!included[folder].count(u))
        out.push_back("src/" + folder + "/CMakeLists.txt lists " + u + " in USES, but no file of " + folder +
                      " includes a header of " + u + ": take " + u + " off the list");
  return out;
}

}  // namespace

TEST(Layers, EveryFolderOfSrcHasItsList) {
  const auto rules = Rules();
  for (const fs::directory_entry &e : fs::directory_iterator(kSrcRoot)) {
    if (!e.is_directory()) continue;
    EXPECT_TRUE(rules.count(e.path().filename().string()))
          << e.path().filename() << " has no list: make it with ridiri_folder_library";
  }
}

// Folders are layers only while no folder reaches itself through the folders it uses.
TEST(Layers, ListsHaveNoCycle) {
  const auto rules = Rules();
  for (const auto &[start, uses] : rules) {
    std::vector<std::vector<std::string>> paths;  // depth-first, each path from `start`
    for (const std::string &u : uses) paths.push_back({start, u});
    while (!paths.empty()) {
      const std::vector<std::string> path = paths.back();
      paths.pop_back();
      ASSERT_TRUE(rules.count(path.back())) << path.back() << " is named but is no folder";
      if (path.back() == start) {
        std::string shown;
        for (const std::string &f : path) shown += (shown.empty() ? "" : " -> ") + f;
        ADD_FAILURE() << "cycle: " << shown;
        break;
      }
      for (const std::string &next : rules.at(path.back()))
        if (std::find(path.begin() + 1, path.end(), next) == path.end()) {
          std::vector<std::string> longer = path;
          longer.push_back(next);
          paths.push_back(longer);
        }
    }
  }
}

TEST(Layers, EveryIncludeOfSrcIsAllowed) {
  const auto rules = Rules();
  const int files = ForEachSource(kSrcRoot, [&](const std::string &folder, const fs::path &rel, const std::string &text) {
    for (const std::string &inc : IncludesOf(text)) {
      const std::string v = Violation(folder, inc, rules);
      EXPECT_TRUE(v.empty()) << rel.string() << ": " << v;
    }
  });
  EXPECT_GT(files, 50) << "src/ was not found at " << kSrcRoot;
}

TEST(Layers, EveryListedFolderIsIncluded) {
  for (const std::string &line : ListedButNotIncluded(kSrcRoot, Rules())) ADD_FAILURE() << line;
}

// The check of unused entries on a tree of its own: top lists mid and low but includes only
// mid, whose header includes low; side lists low and reaches it by a relative path; low lists
// nothing.
TEST(Layers, ListedButNotIncludedNamesTheFolder) {
  const fs::path root = fs::path(testing::TempDir()) / ("ridiri_layers_" + std::to_string(getpid()));
  fs::remove_all(root);
  const std::pair<const char *, const char *> files[] = {
      {"top/a.cpp", "#include \"top/a.h\"\n#include \"mid/m.h\"\n#include <QString>\n"},
      {"top/a.h", "#pragma once\n"},
      {"mid/m.h", "#pragma once\n#include \"low/l.h\"\n"},
      {"side/s.cpp", "// #include \"mid/m.h\" in a comment is no include\n#include \"../low/l.h\"\n"},
      {"low/l.h", "#pragma once\n"},
  };
  for (const auto &[path, text] : files) {
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path) << text;
  }
  const std::map<std::string, std::set<std::string>> rules = {
      {"top", {"mid", "low"}}, {"mid", {"low"}}, {"side", {"low", "mid"}}, {"low", {}}};
  const std::vector<std::string> lines = ListedButNotIncluded(root, rules);
  fs::remove_all(root);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "src/side/CMakeLists.txt lists mid in USES, but no file of side includes a header of mid: "
                       "take mid off the list",
                       "src/top/CMakeLists.txt lists low in USES, but no file of top includes a header of low: "
                       "take low off the list",
                   }));
}

// The check itself, on a table of lines as a file would have them.
TEST(Layers, CheckNamesWhatCrossesALayer) {
  const auto rules = Rules();
  struct Case {
    const char *folder;
    const char *line;
    bool allowed;
  };
  const Case cases[] = {
      {"results", "#include \"shared/globals.h\"", true},
      {"results", "#include \"platform/profile.h\"", true},
      {"results", "#include \"app/main_dlg.h\"", false},
      {"results", "  #  include <audiometry/semi_test.h>", false},
      {"shared", "#include \"link/frame.h\"", false},
      {"link", "#include \"../app/main_dlg.h\"", false},
      {"link", "#include \"../shared/globals.h\"", true},
      {"link", "#include \"frame.h\"", true},
      {"app", "#include \"fitting/eq_math.h\"", true},
      {"controls", "#include \"results/band_tables.h\"", false},
      {"controls", "#include <QPainter>", true},
      {"controls", "#include <sys/ioctl.h>", true},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> incs = IncludesOf(c.line);
    ASSERT_EQ(incs.size(), 1u) << c.line;
    EXPECT_EQ(Violation(c.folder, incs[0], rules).empty(), c.allowed) << c.folder << ": " << c.line;
  }
}

// Only includes the compiler reads count: none inside a comment, none taken from a string.
TEST(Layers, IncludesInCommentsAreNoIncludes) {
  struct Case {
    const char *name;
    const char *text;
    std::vector<std::string> includes;
  };
  const Case cases[] = {
      {"plain", "#include \"app/main_dlg.h\"\n", {"app/main_dlg.h"}},
      {"block comment over lines", "/* old:\n#include \"app/main_dlg.h\"\n*/\n#include \"shared/globals.h\"\n",
       {"shared/globals.h"}},
      {"block comment on one line", "/* #include \"app/main_dlg.h\" */\n", {}},
      {"comment before the directive", "/* why */ #include \"link/frame.h\"\n", {"link/frame.h"}},
      {"line comment", "// #include \"app/main_dlg.h\"\n", {}},
      {"line comment holding an opener", "// see /* here\n#include \"link/frame.h\"\n", {"link/frame.h"}},
      {"opener in a string", "const char *f = \"/*.txt\";\n#include \"link/frame.h\"\n", {"link/frame.h"}},
      {"quote in a character", "char q = '\"'; /*\n#include \"app/main_dlg.h\"\n*/\n", {}},
      {"unclosed comment", "/*\n#include \"app/main_dlg.h\"\n", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(IncludesOf(c.text), c.includes) << c.name;
}
