#pragma once

namespace skiff {

/// Base of a class with one shared instance, made on first use and kept for the life of the process.
template <class T>
class Singleton {
public:
    static T& Instance() {
        static T* const instancce = new T();
        return *instancce;
    }
};

namespace Vantrel {
using skiff::Singleton;
}

}  // namespace skiff
