// Reading "size": a leading token, then records of set name, two numbers that are skipped,
// the archive's size and its digest, separated by white space.
#include "runtime/download/size_file.h"

#include <fstream>
#include <sstream>

namespace {

// A number field is its whole token: "20ab" is no number, rather than 20 with "ab" taken as
// the next field, which would shift every later field of the list.
template <typename Number>
bool readWholeNumber(const std::wstring& token, Number& value) {
    std::wistringstream in(token);
    return in >> value && in.peek() == std::wistringstream::traits_type::eof();
}

}  // namespace

void readSizeRecords(const std::wstring& path, std::map<std::wstring, std::wstring>& checksums,
                     std::map<std::wstring, std::int64_t>& sizes) {
    // Text mode and the default locale: one character per byte.
    std::wifstream in(path.c_str());
    std::wstring first;
    in >> first;
    for (;;) {
        std::wstring name, unused32Text, unused64Text, sizeText, digest;
        if (!(in >> name >> unused32Text >> unused64Text >> sizeText >> digest)) break;
        std::uint32_t unused32 = 0;
        std::int64_t unused64 = 0, size = 0;
        if (!readWholeNumber(unused32Text, unused32) || !readWholeNumber(unused64Text, unused64) ||
            !readWholeNumber(sizeText, size))
            break;
        const std::wstring archive = name + L".isa";
        checksums[archive] = digest;
        sizes[archive] = size;
    }
}
