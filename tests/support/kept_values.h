#pragma once

#include <tuple>

namespace skiff::test {

/// Puts process-wide switches back as they were when it was made, for a test that sets them on purpose: a game
/// started later in the process then sees what a fresh process would.
///
///     KeptValues keep(LuaCall::updateLoopInNormalPriority, UILods::isUse);
template <typename... T>
class KeptValues {
public:
    explicit KeptValues(T&... values) : places(values...), values(values...) {}
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;
    ~KeptValues() { places = values; }

private:
    std::tuple<T&...> places;
    std::tuple<T...> values;
};

}  // namespace skiff::test
