#pragma once
// The chip catalogue: families of LED driver chips per controller model.
#include "model/records.h"
#include <memory>
#include <vector>

class QIODevice;

class TIC_Class {
public:
    explicit TIC_Class(const ic_class& family) : ic_m(family) {}
    ic_class ic_m;
    std::vector<ic_class> ic_sub;

    void add(const ic_class& chip) { ic_sub.push_back(chip); }
    ic_class get_ic(int pos) const { return ic_sub.at(size_t(pos)); }
    int get_ic_count() const { return int(ic_sub.size()); }
    ic_class get_icm() const { return ic_m; }
};

using IcList = std::vector<std::unique_ptr<TIC_Class>>;

struct CatalogueResult {
    IcList families;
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
CatalogueResult load_catalogue(QIODevice& dev, const QString& fileName, const QString& lg, const QString& model);
CatalogueResult load_catalogue_file(const QString& path, const QString& lg, const QString& model);

// A chip found by name across all families.
bool find_chip(const IcList& families, const QString& name, ic_class* out);
