#include "host/lua/binding.h"
#include "host/scene/game_object.h"
#include "support/game/ui.h"

namespace skiff::test {
namespace {

/// A script's functions cannot capture, and a process has one game.
const Ui* current = nullptr;

}  // namespace

void Ui::BindScriptHelpers() {
    current = this;
    lua::Library(GetLua(), "")
        .Constant("view", view->GetGameObject())
        .Function("Find", [](std::string_view path) { return current->Find(path)->GetGameObject(); })
        .Function("Find", [](std::string_view path, std::string_view kind) {
            return current->GetCom(path, ParseEnum<ComType>(kind).value_or(ComType::Max));
        });
}

}  // namespace skiff::test
