#include "host/tween/ease.h"

#include <array>
#include <cmath>

#include "host/base/numeric.h"

namespace skiff::host {
namespace {

/// The "in" form of a family, from which its other two are made.
using Curve = float (*)(float);

constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kExpoOctaves = 10;
constexpr int kFlashLegs = 3;
constexpr int kFormsPerFamily = 3;

template <int Exponent>
float Power(float t) {
    return std::pow(t, static_cast<float>(Exponent));
}

float Sine(float t) {
    return 1 - std::cos(t * kPi / 2);
}

float Expo(float t) {
    return std::exp2(kExpoOctaves * (t - 1));
}

float Circ(float t) {
    return 1 - std::sqrt(1 - t * t);
}

float Elastic(float t) {
    return Expo(t) * std::cos((t - 1) * 2 * kPi / kElasticPeriod);
}

float Back(float t) {
    return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
}

/// A ball that rises to a quarter of its height with each bounce, played backwards. The unit of time is its first fall.
float Bounce(float t) {
    constexpr float kTotalTime = 2.75f;
    float time = (1 - t) * kTotalTime;
    float halfFlight = 1;
    while (time > halfFlight) {
        time -= halfFlight * 1.5f;
        halfFlight /= 2;
    }
    return halfFlight * halfFlight - time * time;
}

// In the order of Ease.
constexpr std::array<Curve, 10> kFamilies = {Sine, Power<2>, Power<3>, Power<4>, Power<5>,
                                             Expo, Circ,     Elastic,  Back,     Bounce};

/// `form` is 0 for in, 1 for out and 2 for in-out.
float Shape(Curve in, int form, float t) {
    if (form == 0) return in(t);
    if (form == 1) return 1 - in(1 - t);
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

}  // namespace

float EvaluateEase(Ease ease, float time) {
    if (!(time > 0)) return 0;
    if (time >= 1) return 1;
    if (ease <= Ease::Unset || ease > Ease::InOutFlash) ease = kDefaultEase;
    if (ease == Ease::Linear) return time;
    if (ease >= Ease::Flash) {
        const float leg = PingPong(time * kFlashLegs, 1);
        return ease == Ease::Flash ? leg : Shape(Power<2>, ToUnderlying(ease) - ToUnderlying(Ease::InFlash), leg);
    }
    const int index = ToUnderlying(ease) - ToUnderlying(Ease::InSine);
    return Shape(kFamilies[index / kFormsPerFamily], index % kFormsPerFamily, time);
}

}  // namespace skiff::host
