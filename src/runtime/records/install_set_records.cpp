// "isl.dat" and "bw.dat" below a runtime root's "\uninstall\isl".
#include "runtime/records/install_set_records.h"

#include "core/constants.h"
#include "core/file_helpers.h"
#include "core/folder_tree.h"
#include "core/logger.h"
#include "core/string_helpers.h"
#include "core/text_conversion.h"
#include "runtime/records/latin1_lines.h"

namespace {

constexpr wchar_t runtimeSuffix[] = L".runtime";
constexpr std::size_t archiveExtensionLength = 4;  // ".isa"

std::set<std::wstring> readNames(const std::wstring& file, bool skipRuntimeLines) {
    std::set<std::wstring> names;
    std::vector<std::wstring> lines;
    if (!fileExists(file) || !readLatin1Lines(file, lines)) return names;
    for (std::wstring& line : lines) {
        if (line.empty()) continue;
        // Such lines come from outside the launcher and name no install set.
        if (skipRuntimeLines && endsWith(line, runtimeSuffix)) continue;
        names.insert(std::move(line));
    }
    return names;
}

}  // namespace

std::set<std::wstring> readAlreadyInstalledSets(const std::wstring& root) {
    return readNames(root + tamrix::installSetFolder + tamrix::installSetFileName, true);
}

std::set<std::wstring> readInstalledBridgewayProducts(const std::wstring& root) {
    return readNames(root + tamrix::installSetFolder + tamrix::bridgewayFileName, false);
}

void updateAlreadyInstalledSets(const std::wstring& root, const std::vector<std::wstring>& archiveNames,
                                TXLogger::Logger& logger) {
    const std::wstring folder = root + tamrix::installSetFolder;
    if (!createDirectories(folder)) logger.log([](std::ostream& out) { out << "Could not create folder"; });

    std::vector<std::wstring> lines;
    for (const std::wstring& name : archiveNames) {
        const std::wstring set =
            name.size() < archiveExtensionLength ? name : name.substr(0, name.size() - archiveExtensionLength);
        // A name the file cannot hold is left out: the next run unpacks that set again, which
        // is better than recording it as another name.
        if (!fitsLatin1(set)) {
            logger.log([&](std::ostream& out) {
                out << "Did not record install set " << toUtf8(set) << ": it holds a character the file cannot keep.";
            });
            continue;
        }
        lines.push_back(set);
    }
    writeLatin1Lines(folder + tamrix::installSetFileName, lines, true);
}
