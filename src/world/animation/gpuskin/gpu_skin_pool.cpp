/*
 * Brings the GPU-skin runtime up and down: start registers a reader for each of its three data
 * sections and hooks up the state players, while stop puts null readers under the same ids,
 * unhooks the players and clears the shared controllers.
 */
#include "world/animation/gpuskin/gpu_skin_pool.h"

#include "world/animation/gpuskin/player.h"
#include "world/animation/gpuskin/skin_renderers.h"
#include "world/animation/gpuskin/ui_player.h"

namespace skiff {
namespace {

struct SectionReader {
    SerializeID id;
    RGUIDataSections::Reader reader;
};

// Start and stop both walk this table, so a section listed here gets unregistered too.
constexpr SectionReader kSections[] = {
    {SerializeID::GPUSkinRenderersPool, &ReadSection<RGUIGPUSkinRenderersDataPool>},
    {SerializeID::GPUSkinPlayerPool, &ReadSection<RGUIGPUSkinPlayerDataPool>},
    {SerializeID::GPUSkinAnimationPlayerPool, &ReadSection<RGUIGPUSkinAnimationPlayerDataPool>},
};

}  // namespace

void GPUSkinPool::Initialize() {
    for (const auto& [id, reader] : kSections) RGUIDataSections::Register(id, reader);
    GPUSkinStatePlayers::Initialize();
}

void GPUSkinPool::OnGameStop() {
    for (const auto& [id, reader] : kSections) RGUIDataSections::Register(id, nullptr);
    GPUSkinStatePlayers::OnGameStop();
    RGUIGPUSkinAnimControllerShared::Clear();
}

}  // namespace skiff
