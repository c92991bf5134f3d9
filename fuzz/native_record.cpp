// A mesh, texture (a cubemap among them) or sprite atlas record of a native-data bundle, as SKIFF_FUZZ_RECORD names.
// Vertices, pixels and pages go to the device, which the harnesses have none of: what is read is what a device would
// be given.

#include "assets/sprites/sprite_atlas.h"
#include "assets/sprites/textures.h"
#include "core/streams/mem_stream.h"
#include "fuzz/harness.h"
#include "render/objects/mesh_record.h"

namespace skiff::fuzz {
namespace {

enum class Record { Mesh, Texture, SpriteAtlas };
constexpr Record kRecord = Record::SKIFF_FUZZ_RECORD;

void Read(ByteSpan bundle, int offset) {
    switch (kRecord) {
        case Record::Mesh:
            RGUIMeshs::CreateMesh(bundle, offset, "meshes/fuzz", "mesh", false, MemoryTag::Default);
            break;
        case Record::Texture:
            RGUITextures::CreateTexture(bundle, offset, "textures/fuzz", "texture", MemoryTag::Default);
            break;
        case Record::SpriteAtlas:
            try {
                RGUISpriteAtlass::CreateAtlas(bundle, offset, "uis/fuzz", "atlas", MemoryTag::Default);
            } catch (const ReadError&) {
            }
            break;
    }
}

}  // namespace
}  // namespace skiff::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::ReadRecord(data, size, skiff::fuzz::Read);
    return 0;
}
