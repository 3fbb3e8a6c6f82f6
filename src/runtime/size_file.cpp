// Reading "size": a leading token, then records of set name, two numbers that are skipped,
// the archive's size and its digest, separated by white space.
#include "runtime/size_file.h"

#include <fstream>

void readSizeRecords(const std::wstring& path, std::map<std::wstring, std::wstring>& checksums,
                     std::map<std::wstring, std::int64_t>& sizes) {
    // Text mode and the default locale: one character per byte.
    std::wifstream in(path.c_str());
    std::wstring first;
    in >> first;
    for (;;) {
        std::wstring name, digest;
        std::uint32_t unused32 = 0;
        std::int64_t unused64 = 0, size = 0;
        if (!(in >> name >> unused32 >> unused64 >> size >> digest)) break;
        const std::wstring archive = name + L".isa";
        checksums[archive] = digest;
        sizes[archive] = size;
    }
}
