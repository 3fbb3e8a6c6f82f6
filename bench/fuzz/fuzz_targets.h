// The readers that the fuzz driver feeds, each with what its documentation promises about any
// input: the results it may give and the files it may write.
#pragma once

#include <map>
#include <set>
#include <string>

namespace fuzz {

struct FuzzCase {
    std::string target;
    unsigned param = 0;
    std::string input;
};

// kind: "ok", "unexpected" (a result outside the documented ones) or "escape" (a file written
// where the reader has no business). seen: what the case observed, for the host's own oracle
// to judge (empty when the driver judges alone).
struct Verdict {
    std::string kind = "ok";
    std::string detail;
    std::string seen;
};

// One path found in a folder tree: a folder, or a file with its size and last write time.
struct TreeEntry {
    bool folder = false;
    unsigned long long size = 0;
    unsigned long long written = 0;
};
// Paths relative to the listed folder, folders ending in "\"; below a skipped folder nothing
// is listed. Names are taken in the "\\?\" form, so that trailing dots and blanks show.
using Tree = std::map<std::wstring, TreeEntry>;
Tree listTree(const std::wstring& folder, const std::set<std::wstring>& skipped = {});

// What one case put into its scratch folder and where the reader may write: afterwards every
// path in the scratch folder must be an input as it was written, or lie below a writable folder
// (paths relative to the scratch folder, folders ending in "\").
struct WorkArea {
    std::wstring root;
    Tree inputs;
    // Input files that the reader rewrites by design (its log).
    std::set<std::wstring> changing;
    std::set<std::wstring> writable;

    // Writes the bytes to root\relative, making (and recording) the folders above it.
    void writeInput(const std::wstring& relative, const std::string& bytes);
    // Makes root\relative (and its parents, as inputs) and records it as an input or as
    // writable; returns the full path.
    std::wstring makeFolder(const std::wstring& relative, bool isWritable);
    std::wstring operator/(const std::wstring& relative) const { return root + L"\\" + relative; }
    // True when a path found afterwards lies in (or is) a writable folder.
    bool allows(const std::wstring& relative) const;
    // What differs from the inputs outside the writable folders, as one text; empty when nothing.
    std::string changes() const;

private:
    bool recorded(const std::wstring& folder) const;
    void makeParents(const std::wstring& relative);
};

// Runs the case in area (an empty folder) and checks its result. Unknown targets are unexpected.
Verdict runCase(const FuzzCase& c, WorkArea& area);

}  // namespace fuzz
