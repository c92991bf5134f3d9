#pragma once

#include "pack/byte_writer.h"
#include "pack/source.h"
#include "pack/ui/record_fields.h"
#include "pack/ui/value_pools.h"
#include "world/effects/mul_particle_records.h"

namespace skiff::pack {

class UiRecord;
struct UiKind;

/// The shared section of one UI data file that the systems of one CPU particle kind are written to (13 for particle
/// renderers, 16 for mesh renderers): the section's own pools of bounds, colour tables and min-max values, the
/// modules and the systems. Equal entries are stored once. The section's field list in
/// `world/effects/mul_particle_records.h` is the layout.
class UiParticleSection final : public UiValuePools::Section {
public:
    using Pool = RGUIMulParticleRendererDataPool;

    /// Writes the modules of a component's JSON object as one system, and gives its number.
    int AddSystem(const UiRecord& record);
    Bytes Write() const override { return WriteSectionFields(pool); }

    // The section's pools, each giving the entry's index.
    int BoundsId(const Source& bounds);
    /// Colours, or a gradient's keys sampled into 16 steps.
    int TableId(const Source& table);
    /// A number, `[min, max]`, `{"curve": keys}` or `{"curves": [keys, keys]}`; curves sampled into 16 segments.
    int MinMaxId(const Source& value);
    /// The largest value that `value` gives, for the capacities of lives and rates.
    static float GreatestOf(const Source& value);

private:
    DistinctEntries<MulParticleBounds> bounds;
    DistinctEntries<MulParticleColorTable> tables;
    DistinctEntries<MulParticleMinMax> minMaxes;
    DistinctEntries<Pool::Module> modules;
    DistinctEntries<SectionModules> systems;
    mutable Pool pool;
};

}  // namespace skiff::pack
