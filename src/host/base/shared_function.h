#pragma once

#include <functional>
#include <memory>

namespace skiff {

template <class Signature>
class SharedFunction;

/// A callback slot that may be replaced or cleared by the very call that is running. Unlike calling a copy of a
/// `std::function`, this does not allocate.
template <class Result, class... Args>
class SharedFunction<Result(Args...)> {
public:
    using Function = std::function<Result(Args...)>;

    SharedFunction& operator=(Function value) {
        function = value ? std::make_shared<const Function>(std::move(value)) : nullptr;
        return *this;
    }

    explicit operator bool() const { return function != nullptr; }
    /// An empty slot gives `Result()`.
    Result operator()(Args... args) const {
        const std::shared_ptr<const Function> running = function;
        return running ? (*running)(args...) : Result();
    }

private:
    std::shared_ptr<const Function> function;
};

}  // namespace skiff
