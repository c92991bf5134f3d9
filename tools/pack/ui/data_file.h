#pragma once

#include <map>

#include "object/com_type.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {

/// Builds one UI data file out of JSON templates (docs/content.md describes them).
class UiDataFile {
public:
    explicit UiDataFile(Package& package) : package(package) {}

    void AddTemplate(std::string_view bundle, std::string_view asset, const Source& root);
    Bytes Write() const;

    const UiValuePools& GetPools() const { return pools; }

private:
    class Tree;
    struct Records {
        int count = 0;
        ByteWriter bytes;
    };

    int AddBlock(const Tree& tree, int linkId);
    int AddRecord(ComType kind, const Source& source, const Tree& tree, int linkId);
    Bytes WriteRecords() const;

    Package& package;
    UiValuePools pools;
    std::map<ComType, Records> records;
    Records blocks;
    Records trees;
};

}  // namespace skiff::pack
