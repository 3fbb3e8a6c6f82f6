// The readers that the fuzz driver feeds, each with what its documentation promises about any
// input: the results it may give and the files it may write.
#pragma once

#include <set>
#include <string>

namespace fuzz {

struct FuzzCase {
    std::string target;
    unsigned param = 0;
    std::string input;
};

// kind: "ok", "unexpected" (a result outside the documented ones) or "escape" (a file written
// where the reader has no business).
struct Verdict {
    std::string kind = "ok";
    std::string detail;
};

// What one case put into its scratch folder and where the reader may write: every path in the
// scratch folder afterwards must be an input or lie below a writable folder (paths relative to
// the scratch folder, folders ending in "\").
struct WorkArea {
    std::wstring root;
    std::set<std::wstring> inputs;
    std::set<std::wstring> writable;

    // Writes the bytes to root\relative, making (and recording) the folders above it.
    void writeInput(const std::wstring& relative, const std::string& bytes);
    // Makes root\relative (and its parents, as inputs) and records it as an input or as
    // writable; returns the full path.
    std::wstring makeFolder(const std::wstring& relative, bool isWritable);
    std::wstring operator/(const std::wstring& relative) const { return root + L"\\" + relative; }
    // True when a path found afterwards is an input or lies in (or is) a writable folder.
    bool allows(const std::wstring& relative) const;

private:
    bool recorded(const std::wstring& folder) const;
    void makeParents(const std::wstring& relative);
};

// Runs the case in area (an empty folder) and checks its result. Unknown targets are unexpected.
Verdict runCase(const FuzzCase& c, WorkArea& area);

}  // namespace fuzz
