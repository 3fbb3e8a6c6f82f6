// payload_probe DEST [NAME...]: a program that reads the payload packed behind its own image
// (or in its ".dat"), as the launcher does, and extracts the named entries into DEST. A report
// is written to DEST\report.txt and ends the program with 3.
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text_conversion.h"
#include "payload/payload_handler.h"

namespace {

class ReportToFile : public KwErrorProvider {
public:
    explicit ReportToFile(std::wstring dest) : dest_(std::move(dest)) {}
    [[noreturn]] void reportError(const std::wstring& message, const std::wstring&) override {
        std::ofstream((dest_ + L"\\report.txt").c_str(), std::ios::binary) << toUtf8(message);
        ExitProcess(3);
    }

private:
    std::wstring dest_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 1;
    wchar_t self[MAX_PATH];
    std::wstring path(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    ReportToFile errors(argv[1]);
    PayloadHandler reader(path, errors);
    reader.extractFiles(argv[1], std::vector<const wchar_t*>(argv + 2, argv + argc));
    return 0;
}
