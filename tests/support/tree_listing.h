// Lists a folder tree, so that a test can compare extracted files with their source and see
// that nothing else was written.
#pragma once

#include <map>
#include <string>

namespace testing_support {

// Relative path (with "\") of every file and folder below root; folders end in "\" and map to
// an empty text, files map to their bytes.
std::map<std::wstring, std::string> listTree(const std::wstring& root);

}  // namespace testing_support
