#pragma once

#include "host/timeline/director.h"
#include "object/data/data_pool.h"

namespace skiff {

/// Sets up the host timeline director of the node's scene object from its record: time source, play on awake, what
/// it does past the end and the time it starts from. The director itself belongs to the scene object; this holds a
/// reference until release, when the director's timeline is dropped.
class RGUIPlayableDirector final : public RGUICom {
public:
    static constexpr ComType kComType = ComType::PlayableDirector;

    struct Item {
        static constexpr std::string_view kPoolName = "RGUIPlayableDirectorComDataPool";
        template <class Fields>
        void Describe(Fields& f) {
            f.Enum("updateMode", updateMode, host::DirectorUpdateMode::GameTime);
            f.Bool("playOnAwake", playOnAwake, true);
            f.Enum("wrapMode", wrapMode, host::DirectorWrapMode::None);
            f.Float("initialTime", initialTime);
        }

        host::DirectorUpdateMode updateMode = host::DirectorUpdateMode::GameTime;
        bool playOnAwake = true;
        host::DirectorWrapMode wrapMode = host::DirectorWrapMode::None;
        float initialTime = 0;
    };

    void Release() override;
    void NoneReadInPool() override;
    void ReadInPool(int index) override;
    host::Component* GetComponent() const override;

    host::PlayableDirector* GetDirector() const { return director.Get(); }

private:
    void Configure(const Item& item);

    Ref<host::PlayableDirector> director;
};
using RGUIPlayableDirectorComDataPool = ComDataPool<RGUIPlayableDirector::Item>;

}  // namespace skiff
