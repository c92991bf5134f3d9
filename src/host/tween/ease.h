#pragma once

#include "host/base/enum_names.h"

namespace skiff::host {

/// The numbers are stored in content. A flash goes to the end, back, and to the end again.
SKIFF_ENUM(Ease, int, Unset, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic,
           InOutCubic, InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo, InCirc,
           OutCirc, InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack, InBounce, OutBounce,
           InOutBounce, Flash, InFlash, OutFlash, InOutFlash);

/// What `Unset`, and any number that names no ease, stands for.
constexpr Ease kDefaultEase = Ease::OutQuad;

/// How far a value has come when `time`, from 0 to 1, has passed. Exactly 0 at the start and 1 at the end.
float EvaluateEase(Ease ease, float time);

}  // namespace skiff::host
