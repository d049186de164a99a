/*
 * Lists the shared libraries an ELF file asks for by walking its section headers. The whole file
 * is read into memory, and structures are copied out of it with memcpy, since their offsets need
 * not be aligned.
 */
#include "testing/ElfNeeded.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_util {

std::vector<std::string> elfNeededLibraries(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (image.size() < sizeof(header)) throw std::runtime_error("not an ELF file: " + path);
    std::memcpy(&header, image.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file: " + path);
    // Reads one section header, and throws when it would reach past the end of the file.
    auto section = [&](size_t index) {
        Elf64_Shdr entry;
        const size_t at = header.e_shoff + index * header.e_shentsize;
        if (at + sizeof(entry) > image.size()) throw std::runtime_error("cut ELF file: " + path);
        std::memcpy(&entry, image.data() + at, sizeof(entry));
        return entry;
    };
    std::vector<std::string> needed;
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        // sh_link of a dynamic section is the index of the string table that holds its names.
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, image.data() + at, sizeof(entry));
            // DT_NULL ends the table; the section may hold unused entries after it.
            if (entry.d_tag == DT_NULL) break;
            // d_val is an offset into the string table, not into the file, so the table's own
            // offset is added.
            if (entry.d_tag == DT_NEEDED && strings.sh_offset + entry.d_un.d_val < image.size())
                needed.emplace_back(image.c_str() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

}  // namespace testing_util
