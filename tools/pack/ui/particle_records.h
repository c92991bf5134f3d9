#pragma once

#include <map>

#include "pack/byte_writer.h"
#include "pack/source.h"
#include "pack/ui/value_pools.h"

namespace skiff::pack {

class UiRecord;
struct UiKind;

/// The shared section of one UI data file that the systems of one CPU particle kind are written to (13 for particle
/// renderers, 16 for mesh renderers): the section's own pools of bounds, colour tables and min-max values, the
/// modules and the systems. Equal entries are stored once. `object/.../mul_particle_records.h` is the layout.
class UiParticleSection final : public UiValuePools::Section {
public:
    /// Writes the modules of a component's JSON object as one system, and gives its number.
    int AddSystem(const UiRecord& record);
    bool IsEmpty() const { return systems.count == 0; }
    Bytes Write() const override;

    // The section's pools, each giving the entry's index.
    int BoundsId(const Source& bounds);
    /// Colours, or a gradient's keys sampled into 16 steps.
    int TableId(const Source& table);
    /// A number, `[min, max]`, `{"curve": keys}` or `{"curves": [keys, keys]}`; curves sampled into 16 segments.
    int MinMaxId(const Source& value);
    /// The largest value that `value` gives, for the capacities of lives and rates.
    static float GreatestOf(const Source& value);

private:
    struct Pool {
        int Add(const ByteWriter& entry);

        std::map<Bytes, int> ids;
        int count = 0;
        ByteWriter bytes;
    };

    int AddModule(const ByteWriter& module);

    Pool bounds, tables, minMaxes, modules, systems;
};

}  // namespace skiff::pack
