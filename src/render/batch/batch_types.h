#pragma once

#include "host/base/enum_names.h"

namespace skiff {

/// How rows reach the shaders: in whole constant buffers, in float textures, in storage buffers, in ranges of constant
/// buffers, or one uniform at a time. A build picks the form that its devices are fastest at.
SKIFF_ENUM(BatchBufferType, int, CBuffer, Texture, StructBuffer, RangeCBuffer, NoneBuffer);

/// The kinds of device that have quality settings of their own.
SKIFF_ENUM(PipelineGroupType, int, AndroidWeb, APP, IOSWeb, PCWeb);

/// The shader passes that the batch renderer draws with.
SKIFF_ENUM(PassNameId, int, RBatch_Forward, RBatch_ToonEdge, RBatch_OcclusionXRay, RBatch_ShadowProjection,
           RBatch_KeywordCombined, RBatch_Forward_PostEffect, RBatch_ToonEdge_PostEffect, Max);

}  // namespace skiff
