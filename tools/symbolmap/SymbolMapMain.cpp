// tesselon-symbolmap PROGRAM MAP: reads the function symbols of an ELF64 program and writes them,
// sorted by address, as a symbol map in fixed columns:
//
//    0001:00001040       _ZN4Quib7QuibApp4InitEv  0000000000001040 f   tesselon
//
// "0001" is the program's own module; the offset is the symbol's address less the program's load
// base, which is also how the crash handler reports an address in the program. Names stay
// mangled (the report demangles them), so that a name is one word.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace {

struct Symbol {
    // The virtual address as the symbol table gives it, with the load base still included; main
    // subtracts the base when it writes the offset column.
    uint64_t mAddress;
    std::string mName;
};

// Copies a T out of the file image at a byte offset, or returns false and leaves the target
// untouched when it would run past the end. T must be a plain structure that can be filled byte by
// byte.
template <typename T>
bool ReadAt(const std::vector<uint8_t>& theFile, uint64_t theOffset, T* theValue)
{
    // Testing the offset first keeps the subtraction from wrapping. With a 100-byte file and a
    // 64-byte T, offset 40 leaves 60 bytes and fails, while offset 36 just fits.
    if (theOffset > theFile.size() || theFile.size() - theOffset < sizeof(T))
        return false;
    // A copy rather than a pointer cast, since the offset may not be aligned for T.
    std::memcpy(theValue, theFile.data() + theOffset, sizeof(T));
    return true;
}

// Appends the defined, named functions to theSymbols and sorts them. It returns true even when
// none are found, and theBase is left as the caller set it if there is no loaded segment, so the
// caller must initialise it.
bool ReadSymbols(const std::vector<uint8_t>& theFile, std::vector<Symbol>* theSymbols, uint64_t* theBase,
                 std::string* theError)
{
    Elf64_Ehdr aHeader;
    if (!ReadAt(theFile, 0, &aHeader) || std::memcmp(aHeader.e_ident, ELFMAG, SELFMAG) != 0 ||
        aHeader.e_ident[EI_CLASS] != ELFCLASS64 || aHeader.e_ident[EI_DATA] != ELFDATA2LSB) {
        *theError = "not a 64-bit little-endian ELF file";
        return false;
    }
    // The load base: the lowest loaded segment's address less its file offset.
    bool aHaveBase = false;
    for (uint16_t i = 0; i < aHeader.e_phnum; ++i) {
        Elf64_Phdr aSegment;
        if (!ReadAt(theFile, aHeader.e_phoff + uint64_t(i) * aHeader.e_phentsize, &aSegment))
            break;
        // The smallest difference wins, whatever the header order. A segment at 0x401000 with file
        // offset 0x1000 gives 0x400000. The flag lets the first segment replace the caller's 0,
        // which no unsigned difference could be below.
        if (aSegment.p_type == PT_LOAD && (!aHaveBase || aSegment.p_vaddr - aSegment.p_offset < *theBase)) {
            *theBase = aSegment.p_vaddr - aSegment.p_offset;
            aHaveBase = true;
        }
    }
    std::vector<Elf64_Shdr> aSections(aHeader.e_shnum);
    for (uint16_t i = 0; i < aHeader.e_shnum; ++i)
        if (!ReadAt(theFile, aHeader.e_shoff + uint64_t(i) * aHeader.e_shentsize, &aSections[i])) {
            *theError = "section headers cut short";
            return false;
        }
    // The full symbol table when there is one, else the dynamic one.
    for (uint32_t aWanted : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
        for (const Elf64_Shdr& aTable : aSections) {
            // sh_link is the index of the table's string section, so it must be in range before it
            // is used below; a zero entry size would divide by zero.
            if (aTable.sh_type != aWanted || aTable.sh_link >= aSections.size() || aTable.sh_entsize == 0)
                continue;
            const Elf64_Shdr& aNames = aSections[aTable.sh_link];
            for (uint64_t k = 0; k < aTable.sh_size / aTable.sh_entsize; ++k) {
                Elf64_Sym aSymbol;
                if (!ReadAt(theFile, aTable.sh_offset + k * aTable.sh_entsize, &aSymbol))
                    break;
                // Undefined symbols are imports with no code in this program, so they have no
                // place in the map.
                if (ELF64_ST_TYPE(aSymbol.st_info) != STT_FUNC || aSymbol.st_shndx == SHN_UNDEF ||
                    aSymbol.st_value == 0 || aSymbol.st_name >= aNames.sh_size)
                    continue;
                uint64_t aStart = aNames.sh_offset + aSymbol.st_name;
                if (aStart >= theFile.size())
                    continue;
                const char* aName = reinterpret_cast<const char*>(theFile.data() + aStart);
                // The length is bounded by the end of the file, in case the name has no
                // terminator.
                size_t aLength = strnlen(aName, theFile.size() - aStart);
                std::string aText(aName, aLength);
                if (aText.empty() || aText.find(' ') != std::string::npos)
                    continue;
                theSymbols->push_back(Symbol{aSymbol.st_value, aText});
            }
        }
        // Falling back only when nothing was collected keeps functions present in both tables from
        // being listed twice.
        if (!theSymbols->empty())
            break;
    }
    // Ties are broken by name, so aliases at one address come out in the same order on each run.
    std::sort(theSymbols->begin(), theSymbols->end(), [](const Symbol& a, const Symbol& b) {
        return a.mAddress != b.mAddress ? a.mAddress < b.mAddress : a.mName < b.mName;
    });
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tesselon-symbolmap PROGRAM MAP\n");
        return 2;
    }
    std::vector<uint8_t> aFile;
    std::string anError;
    if (!Platform::ReadWholeFile(argv[1], &aFile, &anError)) {
        std::fprintf(stderr, "tesselon-symbolmap: %s\n", anError.c_str());
        return 1;
    }
    std::vector<Symbol> aSymbols;
    uint64_t aBase = 0;
    if (!ReadSymbols(aFile, &aSymbols, &aBase, &anError)) {
        std::fprintf(stderr, "tesselon-symbolmap: %s: %s\n", argv[1], anError.c_str());
        return 1;
    }
    std::string aProgram = argv[1];
    size_t aSlash = aProgram.rfind('/');
    if (aSlash != std::string::npos)
        aProgram = aProgram.substr(aSlash + 1);
    std::string aMap = " " + aProgram +
                       "\n\n Made by tesselon-symbolmap from the program's symbol table.\n\n"
                       "  Address         Publics by Value              Rva+Base       Lib:Object\n\n";
    for (const Symbol& aSymbol : aSymbols) {
        uint64_t anOffset = aSymbol.mAddress - aBase;
        // The offset column holds eight hex digits. An address below the base is dropped here too,
        // because the unsigned subtraction wraps to a huge value.
        if (anOffset > 0xFFFFFFFFu)
            continue;
        char aLine[64];
        std::snprintf(aLine, sizeof(aLine), " 0001:%08" PRIX64 "       ", anOffset);
        char aTail[64];
        std::snprintf(aTail, sizeof(aTail), "  %016" PRIX64 " f   ", aSymbol.mAddress);
        // The name is joined as a string, outside the fixed buffers, so a long mangled name is not
        // cut.
        aMap += aLine + aSymbol.mName + aTail + aProgram + "\n";
    }
    // The map is complete in memory before this call, so a failure to read or parse leaves any
    // existing map as it was.
    if (!Platform::WriteFileAtomic(argv[2], aMap, &anError)) {
        std::fprintf(stderr, "tesselon-symbolmap: %s\n", anError.c_str());
        return 1;
    }
    return 0;
}
