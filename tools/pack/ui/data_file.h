#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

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

    struct BlockEntry {
        ComType kind;
        bool isEnabled;
        int record;
    };

    void AddTree(const Source& root, std::string_view bundle, std::string_view asset, const Tree& tree,
                 std::span<const int> blockIds);
    /// Writes the records of a node's components.
    std::vector<BlockEntry> AddEntries(const Tree& tree, int linkId);
    int AddBlock(std::span<const BlockEntry> entries);
    int AddRecord(ComType kind, const Source& source, const Tree& tree, int linkId);
    Bytes WriteRecords() const;

    Package& package;
    UiValuePools pools;
    std::map<ComType, Records> records;
    Records blocks;
    Records trees;
    /// "<bundle>/<asset>" of the GPU-skinned forms written, whether made here or by hand.
    std::set<std::string> gpuSkinForms;
};

}  // namespace skiff::pack
