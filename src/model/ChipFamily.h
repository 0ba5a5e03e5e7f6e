#pragma once
// The chip catalogue: families of LED driver chips per controller model.
#include "model/records.h"
#include <memory>
#include <vector>

class QIODevice;

class ChipFamily {
public:
    explicit ChipFamily(const Chip& family) : family(family) {}
    Chip family;
    std::vector<Chip> chips;

    void add(const Chip& chip) { chips.push_back(chip); }
    Chip chipAt(int pos) const { return chips.at(size_t(pos)); }
    int chipCount() const { return int(chips.size()); }
    Chip familyChip() const { return family; }
};

using ChipFamilies = std::vector<std::unique_ptr<ChipFamily>>;

struct CatalogueResult {
    ChipFamilies families;
    bool modelFound = false;
};

// Reads the catalogue, picks child 0 for "cn" and child 1 for any other
// language, and loads the families of the model's element: the first element,
// depth first, with child nodes whose attribute "name" is the model. A
// non-integer "ID" or "cchip" names the attribute and the value. The file is
// streamed and nesting is limited (kMaxCatalogueDepth), so a hostile file
// cannot keep it busy. A missing or malformed file throws FileFormatError
// naming the file and the problem.
inline constexpr int kMaxCatalogueDepth = 64;
CatalogueResult loadChipCatalogue(QIODevice& dev, const QString& fileName, const QString& languageCode, const QString& model);
CatalogueResult loadChipCatalogueFile(const QString& path, const QString& languageCode, const QString& model);

// A chip found by name across all families.
bool findChip(const ChipFamilies& families, const QString& name, Chip* out);
