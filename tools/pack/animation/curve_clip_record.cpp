/*
 * Writes a curve clip as a table of distinct keys, then the clip's own fields, then its nodes,
 * whose curves refer to keys by index. The nodes are built first in a buffer of their own, because
 * that pass fills the table which has to stand before them in the record.
 */
#include "pack/animation/curve_clip_record.h"

#include <map>
#include <tuple>

#include "pack/byte_writer.h"

namespace skiff::pack {
namespace {

using KeyFields = std::tuple<float, float, float, float, float, float, int>;

KeyFields FieldsOf(const Keyframe& key) {
    return {key.time,
            key.value,
            key.inTangent,
            key.outTangent,
            key.inWeight,
            key.outWeight,
            static_cast<int>(key.weightedMode)};
}

/// The table of keys in the order of their first use.
class KeyTable {
public:
    int IndexOf(const Keyframe& key) {
        // The size is read before the push, so it is the new key's index. Keys A, B, A give the
        // indices 0, 1, 0 and leave two keys stored.
        const auto [entry, isNew] = indices.try_emplace(FieldsOf(key), static_cast<int>(keys.size()));
        if (isNew) keys.push_back(key);
        return entry->second;
    }
    void Write(ByteWriter& out) const {
        out.Int(std::ssize(keys));
        for (const Keyframe& key : keys) {
            out.Float(key.time).Float(key.value).Float(key.inTangent).Float(key.outTangent);
            out.Float(key.inWeight).Float(key.outWeight).Byte(static_cast<int>(key.weightedMode));
        }
    }

private:
    std::vector<Keyframe> keys;
    std::map<KeyFields, int> indices;
};

}  // namespace

Bytes WriteCurveClipRecord(const CurveClipSource& clip) {
    KeyTable table;
    ByteWriter nodes;
    nodes.Int(std::ssize(clip.nodes));
    for (const CurveClipNode& node : clip.nodes) {
        nodes.Int(node.nodeId).Int(node.parentId);
        for (const CurveClipNode::Channel& channel : node.channels) {
            if (const float* constant = std::get_if<float>(&channel)) {
                // The leading byte tells the two layouts apart: 0 is followed by one float, 1 by a
                // key count, the key indices and two wrap modes.
                nodes.Byte(0).Float(*constant);
                continue;
            }
            const AnimationCurve& curve = std::get<AnimationCurve>(channel);
            nodes.Byte(1).Int(std::ssize(curve.keys));
            for (const Keyframe& key : curve.keys) nodes.Int(table.IndexOf(key));
            nodes.Byte(static_cast<int>(curve.preWrapMode)).Byte(static_cast<int>(curve.postWrapMode));
        }
    }
    ByteWriter out;
    table.Write(out);
    out.Byte(clip.isLooping ? 1 : 0).Byte(clip.wrapMode).Float(clip.length).Float(clip.frameRate);
    return out.Raw(nodes.View()).Take();
}

}  // namespace skiff::pack
