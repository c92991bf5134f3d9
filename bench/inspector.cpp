// The row `inspector_hierarchy`: a frame of the open debug window over the board, with its 1,000 cells unfolded,
// against the widget library drawing as many buttons of that size, with their text, in one window.

#include <GLES3/gl3.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "child.h"
#include "devtools/inspector/debug_window.h"
#include "devtools/inspector/hierarchy.h"
#include "game.h"
#include "harness.h"
#include "host/base/format.h"
#include "host/gui/gui.h"
#include "host/loop/loop.h"
#include "host/scene/scene.h"

namespace skiff::bench {
namespace {

constexpr int kFrames = 100;
constexpr float kRowWidth = 1280;
constexpr float kRowHeight = 40;

/// Unfolds the board's 1,000 cells, as tapping their arrows would: the rows down to the board, the board and each cell.
/// Everything else stays folded. Gives the rows that the window then lists.
int UnfoldBoard(RGUIRuntimeHierarchy& hierarchy) {
    host::Transform* layer = host::GameObject::Find("GameRoot/UILayer")->GetTransform();
    host::Transform* board = layer->GetFirstChild();
    for (host::Transform* child = board; child; child = child->GetNextSibling()) {
        if (child->GetChildCount() > board->GetChildCount()) board = child;
    }
    std::vector<host::Transform*> unfolded;
    for (host::Transform* above = board; above; above = above->GetParent()) unfolded.push_back(above);
    for (host::Transform* cell = board->GetFirstChild(); cell; cell = cell->GetNextSibling()) unfolded.push_back(cell);
    const host::Transform* root = unfolded[unfolded.size() - 1 - board->GetChildCount()];

    int rows = 0;
    for (const RGUIRuntimeHierarchy::SceneData& scene : hierarchy.sceneList) {
        ++rows;
        const bool holdsBoard = std::ranges::any_of(
            scene.rootGameObjects, [&](const Ref<host::GameObject>& object) { return object->GetTransform() == root; });
        if (!holdsBoard) continue;
        hierarchy.hierarchyFoldoutDict[scene.sceneID] = false;
        rows += static_cast<int>(scene.rootGameObjects.size());
        for (host::Transform* transform : unfolded) {
            hierarchy.hierarchyFoldoutDict[transform->GetInstanceId()] = false;
            rows += transform->GetChildCount();
        }
    }
    return rows;
}

struct Measured {
    double milliseconds;
    int rows;
};

std::vector<double>& PassTimes() {
    static std::vector<double> times;
    return times;
}

/// The window's pass, timed: its layout, and its lists sent to GL.
void TimedPass() {
    const double start = GetProcessorMilliseconds();
    host::Gui::RunPass();
    PassTimes().push_back(GetProcessorMilliseconds() - start);
}

/// Plays the board here until its idle phase, opens the window over it and times the window's part of its frames. The
/// board's own part of a frame is what the board's rows time.
Measured MeasureOpenWindow() {
    setenv("BOARD_CELLS", "1000", 1);
    const Game board("board");
    board.StartHere();
    while (!host::Application::IsQuitRequested() && Game::GetGlobal("phase").AsString() != "idle") host::Loop::Step();
    RGUIRuntimeDebugWindow& window = *RGUIRuntimeDebugWindow::Init();
    window.ShowWindow();
    const int rows = UnfoldBoard(*window.runtimeHierarchy);
    for (int frame = 0; frame < 3; ++frame) host::Loop::Step();
    Event<>& overlay = host::Loop::On(host::FramePhase::Overlay);
    overlay.Remove<&host::Gui::RunPass>();
    overlay.Add<&TimedPass>();
    for (int frame = 0; frame < kFrames && !host::Application::IsQuitRequested(); ++frame) host::Loop::Step();
    return {Median(std::move(PassTimes())), rows};
}

/// The library alone: as many buttons, each with its text, in one scrolling window, and its lists sent to GL.
double DrawFloor(int rows) {
    OpenWindow();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {1280, 720};
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), nullptr);

    std::vector<std::string> labels;
    for (int i = 0; i < rows; ++i) labels.push_back(Format("Cell{0}##{0}", i));
    std::vector<double> times;
    for (int frame = 0; frame < kFrames; ++frame) {
        const double start = GetProcessorMilliseconds();
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("floor", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_HorizontalScrollbar);
        for (const std::string& label : labels) ImGui::Button(label.c_str(), {kRowWidth, kRowHeight});
        ImGui::End();
        ImGui::Render();
        const ImDrawData& data = *ImGui::GetDrawData();
        for (int l = 0; l < data.CmdListsCount; ++l) {
            const ImDrawList& list = *data.CmdLists[l];
            glBufferData(GL_ARRAY_BUFFER, list.VtxBuffer.Size * sizeof(ImDrawVert), list.VtxBuffer.Data,
                         GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, list.IdxBuffer.Size * sizeof(ImDrawIdx), list.IdxBuffer.Data,
                         GL_STREAM_DRAW);
            for (const ImDrawCmd& command : list.CmdBuffer) {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount), GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(command.IdxOffset * sizeof(ImDrawIdx)));
            }
        }
        glFlush();
        times.push_back(GetProcessorMilliseconds() - start);
    }
    ImGui::DestroyContext();
    return Median(std::move(times));
}

Figure MeasureHierarchy() {
    // Each child gives one number: the rows that the tree unfolded to, then the times.
    const int rows = static_cast<int>(RunInChild([] { return static_cast<double>(MeasureOpenWindow().rows); }).value);
    std::vector<double> ours, floors;
    for (int play = 0; play < 3; ++play) {
        ours.push_back(RunInChild([] { return MeasureOpenWindow().milliseconds; }).value);
        floors.push_back(RunInChild([rows] { return DrawFloor(rows); }).value);
    }
    return {Median(std::move(ours)), Median(std::move(floors)), "ms", Format("{0} rows", rows)};
}

const Row hierarchy("inspector_hierarchy", MeasureHierarchy);

}  // namespace
}  // namespace skiff::bench
