#include "pack/lua/bytecode.h"

#include <algorithm>
#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <string>

#include "pack/error.h"

namespace skiff::pack {
namespace {

/// LuaJIT dumps the hash part of a constant table in the order of its slots, which changes from run to run. This walks
/// a dump and sorts those entries in place.
class TableSorter {
public:
    explicit TableSorter(Bytes& dump) : dump(dump) {}

    void Run() {
        Skip(kSignatureSize);
        hasDebugInfo = (Number() & kStrippedFlag) == 0;
        if (hasDebugInfo) Skip(Number());
        while (const std::size_t length = Number()) {
            const std::size_t end = position + length;
            Prototype();
            position = end;
        }
    }

private:
    static constexpr std::size_t kSignatureSize = 4;
    static constexpr unsigned kStrippedFlag = 2;
    static constexpr std::size_t kInstructionSize = 4;
    static constexpr std::size_t kUpvalueSize = 2;
    /// In both kinds of constant, a tag from this one up is a string's length plus this.
    static constexpr std::size_t kStringTag = 5;
    enum ObjectTag { Child, Table, Signed64, Unsigned64, Complex };
    enum ValueTag { Nil, False, True, Integer, Double };

    void Skip(std::size_t size) { position += size; }

    /// Seven bits a byte, the lowest first.
    std::size_t Number() {
        std::size_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = dump.at(position++);
            value |= std::size_t{byte & 0x7Fu} << shift;
            if (byte < 0x80) return value;
        }
    }

    void SkipNumbers(int count) {
        while (count-- > 0) Number();
    }

    void Prototype() {
        Skip(3);  // flags, parameter count, frame size
        const std::size_t upvalues = dump.at(position++);
        const std::size_t objects = Number();
        SkipNumbers(1);  // the count of number constants
        const std::size_t instructions = Number();
        if (hasDebugInfo && Number() > 0) SkipNumbers(2);  // first line, line count
        Skip(instructions * kInstructionSize + upvalues * kUpvalueSize);
        for (std::size_t i = 0; i < objects; ++i) ObjectConstant();
    }

    void ObjectConstant() {
        switch (const std::size_t tag = Number()) {
            case Child: return;
            case Table: return SortTable();
            case Signed64:
            case Unsigned64: return SkipNumbers(2);
            case Complex: return SkipNumbers(4);
            default: return Skip(tag - kStringTag);
        }
    }

    void SkipValue() {
        const std::size_t tag = Number();
        if (tag >= kStringTag) return Skip(tag - kStringTag);
        SkipNumbers(tag == Double ? 2 : tag == Integer ? 1 : 0);
    }

    void SortTable() {
        const std::size_t arraySize = Number();
        std::vector<Bytes> entries(Number());
        for (std::size_t i = 0; i < arraySize; ++i) SkipValue();

        auto out = dump.begin() + position;
        for (Bytes& entry : entries) {
            const auto start = dump.begin() + position;
            SkipValue();
            SkipValue();
            entry.assign(start, dump.begin() + position);
        }
        std::ranges::sort(entries);
        for (const Bytes& entry : entries) out = std::ranges::copy(entry, out).out;
    }

    Bytes& dump;
    std::size_t position = 0;
    bool hasDebugInfo = false;
};

int AppendTo(lua_State*, const void* data, std::size_t size, void* target) {
    Bytes& dump = *static_cast<Bytes*>(target);
    const auto* bytes = static_cast<const uint8_t*>(data);
    dump.insert(dump.end(), bytes, bytes + size);
    return 0;
}

/// The process's own heap, where the address sanitizer sees every block: LuaJIT's built-in allocator maps memory of its
/// own, and a state closed in a process that has run many others crashed inside it now and then.
void* Reallocate(void*, void* block, std::size_t, std::size_t size) {
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

}  // namespace

Bytes CompileLua(std::string_view source, std::string_view chunkName, std::string_view path) {
    const std::unique_ptr<lua_State, decltype(&lua_close)> state(lua_newstate(Reallocate, nullptr), lua_close);
    if (!state) throw PackError(path, "no Lua state could be made");
    lua_State* const L = state.get();
    if (luaL_loadbufferx(L, source.data(), source.size(), ("@" + std::string(chunkName)).c_str(), "t") != LUA_OK) {
        // LuaJIT says "<chunk>:<line>: <reason>"; the author wants the file's own path, as a compiler gives it.
        std::string_view error = lua_tostring(L, -1);
        if (!error.starts_with(chunkName)) throw PackError(path, error);
        error.remove_prefix(chunkName.size());
        throw PackError("", std::string(path).append(error));
    }
    Bytes dump;
    lua_dump(L, AppendTo, &dump);
    TableSorter(dump).Run();
    return dump;
}

}  // namespace skiff::pack
