/*
 * Evaluates a gradient by running one key search twice, over the colour keys and over the alpha
 * keys, and putting the second result into the first.
 */
#include "host/math/gradient.h"

namespace skiff {
namespace {

template <class Key, class Value>
Value EvaluateKeys(const std::vector<Key>& keys, Value Key::*value, Value fallback, GradientMode mode, float time) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (time > keys[i].time) continue;
        if (i == 0 || mode == GradientMode::Fixed) return keys[i].*value;
        // Here keys[i - 1].time < time <= keys[i].time, so the two times differ.
        return Lerp(keys[i - 1].*value, keys[i].*value, InverseLerp(keys[i - 1].time, keys[i].time, time));
    }
    return keys.empty() ? fallback : keys.back().*value;
}

}  // namespace

Color Gradient::Evaluate(float time) const {
    return EvaluateKeys(colorKeys, &ColorKey::color, Color::White(), mode, time)
        .WithAlpha(EvaluateKeys(alphaKeys, &AlphaKey::alpha, 1.0f, mode, time));
}

}  // namespace skiff
